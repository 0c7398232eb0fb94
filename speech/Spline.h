#pragma once
// Uniform Catmull-Rom interpolation over time-sorted points.
#include "speech/LipSyncData.h"

#include <cstddef>
#include <vector>

namespace qv {

class Spline {
public:
    // The curve at t (ms). Before or at the first point its value, at or after the last point its
    // value; in between, phantom points 1 ms beyond the ends repeat the end values, and only the
    // interval around t sets the curve parameter.
    static float GetPoint(const std::vector<LipSyncData::Point>& list, float t);
    // Where the last search ended: the first point later than the last t.
    struct Cursor {
        std::size_t next = 0;
        float lastT = 0.0f;
        bool set = false;
        const void* list = nullptr;  // the search it belongs to; another list starts afresh
        std::size_t size = 0;
    };
    // The same, searching on from the cursor, so that a walk through non-decreasing times costs
    // the list's length once; an earlier t, or a list that changed, searches from the first
    // point again.
    static float GetPoint(const std::vector<LipSyncData::Point>& list, float t, Cursor& cursor);
    // The Catmull-Rom weight of neighbour i (-2 .. 1) at x; 0 for any other i.
    static float blendfunc_cmr(int i, float x);
};

} // namespace qv
