/*
 * Builds an articulatory curve in steps that must run in order: phones become timed segments, the
 * segments' points go into a, and readers sample a. Raw and filtered reads share the cursor, and
 * filtered ones also carry lastp from call to call.
 */
#include "speech/Track.h"

#include "speech/Spline.h"

#include <cmath>
#include <string>

namespace qv {

int Track::AddPhone(std::string_view phone, std::int64_t t0) {
    if (!seg.empty()) seg.back().dur = t0 - seg.back().t0;
    const auto found = par.defs->find(phone);
    if (found == par.defs->end()) return 0;
    Segment segment;
    segment.id = std::string(phone);
    segment.t0 = t0;
    segment.dur = DEFAULT_DURATION;
    // Points into the definitions while sharing ownership of the whole table, so the targets stay
    // valid without a copy.
    segment.targets = std::shared_ptr<const std::vector<float>>(par.defs, &found->second.targets);
    seg.push_back(std::move(segment));
    return 0;
}

void Track::PushPointsToVector() {
    for (const Segment& segment : seg) segment.PushPointsToVector(a);
    cursor_ = {};
}

float Track::GetValue(std::int64_t t) const {
    if (a.empty()) return 0.0f;
    return Spline::GetPoint(a, static_cast<float>(t), cursor_);
}

float Track::GetFilteredValue(std::int64_t t) {
    float v = GetValue(t);
    if (lastp_set != 0) {
        if (t == lastp.t) {
            v = lastp.v;
        } else {
            // A step as long as maxvel keeps about 37% of the last output.
            const float alpha = std::exp(-static_cast<float>(t - lastp.t) / par.maxvel);
            v = alpha * lastp.v + (1.0f - alpha) * v;
            if (v < VERYSMALL) v = 0.0f;
        }
    }
    lastp = {t, v};
    lastp_set = 1;
    return v;
}

} // namespace qv
