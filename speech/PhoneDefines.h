#pragma once
// The nine articulatory tracks of the lip-sync model with their time constants and phone targets.
#include "speech/Track.h"

#include <vector>

namespace qv {

class PhoneDefines {
public:
    static constexpr int TrackCount = 9;

    // Nine fresh tracks (no segments, points or filter state); their definitions are built once
    // and shared read-only.
    static std::vector<Track> FillTracks();
};

} // namespace qv
