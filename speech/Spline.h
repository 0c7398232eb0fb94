#pragma once
// Uniform Catmull-Rom interpolation over time-sorted points.
#include "speech/LipSyncData.h"

#include <vector>

namespace qv {

class Spline {
public:
    // The curve at t (ms). Before or at the first point its value, at or after the last point its
    // value; in between, phantom points 1 ms beyond the ends repeat the end values, and only the
    // interval around t sets the curve parameter.
    static float GetPoint(const std::vector<LipSyncData::Point>& list, float t);
    // The Catmull-Rom weight of neighbour i (-2 .. 1) at x; 0 for any other i.
    static float blendfunc_cmr(int i, float x);
};

} // namespace qv
