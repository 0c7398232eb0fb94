/*
 * Builds the constant coefficient table that turns track values into the outputs of the lip-sync
 * model.
 */
#include "speech/ParMap.h"

namespace qv {

LipSyncData::ParameterMap ParMap::FillMap() {
    LipSyncData::ParameterMap map;
    map.emplace(0, std::vector<float>{-1.8901f, -2.1658f, 1.85f, 1.6504f});
    map.emplace(1, std::vector<float>{1.6505f, 0.24509f, -2.1893f, -1.956f});
    // All zero, so track 1 moves no output.
    map.emplace(2, std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f});
    map.emplace(3, std::vector<float>{-0.032879f, 0.15945f, 0.93316f, -0.37301f});
    // Track 3 acts mostly on column 1: a value of 0.5 adds 0.5 * 4.5524 = 2.2762 there.
    map.emplace(4, std::vector<float>{-0.013689f, 4.5524f, 0.30064f, -0.070321f});
    map.emplace(5, std::vector<float>{-0.46381f, -0.078773f, 0.74313f, 0.60975f});
    map.emplace(6, std::vector<float>{0.072868f, -0.047956f, -0.041132f, -0.086893f});
    map.emplace(7, std::vector<float>{0.19657f, 0.30455f, -0.23306f, -0.22737f});
    map.emplace(8, std::vector<float>{1.5075f, 1.8619f, -1.273f, -1.1031f});
    map.emplace(9, std::vector<float>{0.11133f, 1.1985f, -0.52328f, -0.085067f});
    return map;
}

} // namespace qv
