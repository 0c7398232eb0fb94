#pragma once
// The time curve of one articulatory parameter: each phone the track defines places a segment,
// the segments give the curve's points, and the curve is read by Catmull-Rom interpolation
// through a one-pole low-pass filter with the time constant maxvel.
#include "speech/LipSyncData.h"
#include "speech/Segment.h"
#include "speech/Spline.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class Track {
public:
    static constexpr int DEFAULT_DURATION = 100;  // ms, of a new segment
    static constexpr float VERYSMALL = 1e-8f;     // filter outputs below it are 0

    Track() = default;
    explicit Track(LipSyncData::Parameter parameter) : par(std::move(parameter)) {}

    // Ends the last segment at t0 (whatever the phone), then adds a segment for the phone when
    // this track defines it. Always 0.
    int AddPhone(std::string_view phone, std::int64_t t0);
    void PushPointsToVector();
    // 0 without points.
    float GetValue(std::int64_t t) const;
    // Call with non-decreasing times; never negative.
    float GetFilteredValue(std::int64_t t);
    void Clear() { seg.clear(); }

    std::vector<LipSyncData::Point> a;
    std::vector<Segment> seg;
    LipSyncData::Point lastp;
    int lastp_set = -1;
    LipSyncData::Parameter par;

private:
    // Where the curve search of the last GetValue ended: sampling runs forward in time.
    mutable Spline::Cursor cursor_;
};

} // namespace qv
