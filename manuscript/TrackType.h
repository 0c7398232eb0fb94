#pragma once
#include <optional>
#include <string_view>

namespace qv {

// The kind of instruction a track holds; the numbers are stored and sent to the page.
enum class TrackType { Unknown = 0, Scene = 1, Dialogue = 2, Action = 3, Sound = 4, Music = 5, TextPlate = 6, Effect = 7, Filter = 8 };

// The track of a document entry's "type" ("scene", "dialogue", ..., "effect"); none for any other.
std::optional<TrackType> TrackTypeForEntryType(std::string_view type);

} // namespace qv
