/*
 * Spreads a phone's targets over its duration as curve points, which are appended to the caller's
 * list without clearing what it already holds.
 */
#include "speech/Segment.h"

namespace qv {

int Segment::PushPointsToVector(std::vector<LipSyncData::Point>& pts) const {
    const std::size_t n = targets != nullptr ? targets->size() : 0;
    if (n == 0) return 0;
    if (n == 1) {
        const float v = targets->front();
        if (dur > defaultDuration) {
            const std::int64_t half = defaultDuration / 2;
            pts.push_back({t0 + half, v});
            pts.push_back({t0 + dur - half, v});
            return 2;
        }
        pts.push_back({t0 + dur / 2, v});
        return 1;
    }
    const double d = static_cast<double>(dur);
    // At least two targets get here, so the divisor is never zero. Three targets over 200 ms land
    // 20, 100 and 180 ms after t0.
    const double spans = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double offset = d * 0.1 + d * 0.8 * static_cast<double>(i) / spans;
        pts.push_back({t0 + static_cast<std::int64_t>(offset), (*targets)[i]});
    }
    return static_cast<int>(n);
}

} // namespace qv
