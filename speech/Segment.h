#pragma once
// One phone on one track: turns the phone's targets into curve points over its duration.
#include "speech/LipSyncData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class Segment {
public:
    // Appends the points and returns how many: one target holds a plateau from 50 ms in to 50 ms
    // before the end when the phone lasts over 100 ms, else sits at the middle; several targets
    // spread from 10 % to 90 % of the duration.
    int PushPointsToVector(std::vector<LipSyncData::Point>& pts) const;

    int defaultDuration = 100;  // ms
    // The definition's targets, shared with it; null means none.
    std::shared_ptr<const std::vector<float>> targets;
    std::string id;
    std::int64_t t0 = 0;    // ms
    std::int64_t dur = 100; // ms
};

} // namespace qv
