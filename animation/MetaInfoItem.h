#pragma once
// The metadata record of one body animation. Frames count at 30 per second.
#include "animation/AnimationType.h"

#include <string>

namespace qv {

struct MetaInfoItem {
    std::string ID;  // stored in lower case
    std::string Name;
    std::string Text;
    bool Enabled = false;
    AnimationType Type = AnimationType::NoAnimation;
    int StartFrame = 0;
    int EndFrame = 0;
    int EntryFrame = 0;
    int ExitFrame = 0;
    int BlendInFrames = 0;
    int BlendOutFrames = 0;
    int PreviewFrame = 0;
    int SilenceFrames = 0;
    float MoodMultiplier = 0.0f;
    float MoodIntensity = 0.0f;
    std::string Attitude;
    std::string Stance;       // a Stance member name
    std::string TargetState;  // action id of the dialogue state handed over to; empty for none

    bool operator==(const MetaInfoItem&) const = default;
};

} // namespace qv
