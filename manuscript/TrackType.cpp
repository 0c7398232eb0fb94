/*
 * Maps an entry's type text to its track by exact comparison, letter case included: "textPlate"
 * matches, "textplate" gives none. Unknown and Filter are not returned.
 */
#include "manuscript/TrackType.h"

namespace qv {

std::optional<TrackType> TrackTypeForEntryType(std::string_view type) {
    if (type == "scene") return TrackType::Scene;
    if (type == "dialogue") return TrackType::Dialogue;
    if (type == "action") return TrackType::Action;
    if (type == "sound") return TrackType::Sound;
    if (type == "music") return TrackType::Music;
    if (type == "textPlate") return TrackType::TextPlate;
    if (type == "effect") return TrackType::Effect;
    return std::nullopt;
}

} // namespace qv
