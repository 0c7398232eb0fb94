#include "speech/Spline.h"

#include <cstddef>

namespace qv {

float Spline::blendfunc_cmr(int i, float x) {
    switch (i) {
    case -2: return (-x * x * x + 2 * x * x - x) / 2;
    case -1: return (3 * x * x * x - 5 * x * x + 2) / 2;
    case 0: return (-3 * x * x * x + 4 * x * x + x) / 2;
    case 1: return (x * x * x - x * x) / 2;
    default: return 0.0f;
    }
}

float Spline::GetPoint(const std::vector<LipSyncData::Point>& list, float t) {
    Cursor cursor;
    return GetPoint(list, t, cursor);
}

// Works on the list as if the phantom points were inserted, without copying it.
float Spline::GetPoint(const std::vector<LipSyncData::Point>& list, float t, Cursor& cursor) {
    if (list.empty()) return 0.0f;
    if (t <= static_cast<float>(list.front().t)) return list.front().v;

    const std::size_t front = (list.size() >= 2 && t < static_cast<float>(list[1].t)) ? 1 : 0;
    // k: the first point later than t. Every point before the cursor lies at or before the last
    // t, so for a later t none of them can be the one (sorted or not).
    const bool resume = cursor.set && cursor.list == list.data() && cursor.size == list.size() && !(t < cursor.lastT);
    std::size_t k = resume ? cursor.next : 0;
    while (k < list.size() && !(static_cast<float>(list[k].t) > t)) ++k;
    cursor = {k, t, true, list.data(), list.size()};
    if (k == list.size()) return list.back().v;

    const std::size_t i = k + front;           // in the list with the front phantom
    const std::size_t count = list.size() + front;
    const bool back = i == count - 1;          // the back phantom follows i

    auto at = [&](std::size_t index) -> LipSyncData::Point {
        if (front == 1 && index == 0) return {list.front().t - 1, list.front().v};
        if (back && index == count) return {list.back().t + 1, list.back().v};
        return list[index - front];
    };

    const LipSyncData::Point p0 = at(i - 1);
    const LipSyncData::Point p1 = at(i);
    const float x = (t - static_cast<float>(p0.t)) / static_cast<float>(p1.t - p0.t);
    float result = 0.0f;
    for (int j = -2; j <= 1; ++j) {
        result += at(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + j)).v * blendfunc_cmr(j, x);
    }
    return result;
}

} // namespace qv
