#pragma once
// An animation metadata record; frames count at 30 per second.
#include <string>

namespace qv {

struct MetaInfoItem {
    std::string ID;
    std::string Attitude;
    int StartFrame = 0;
    int EndFrame = 0;
    int PreviewFrame = 0;
    int SilenceFrames = 0;
};

} // namespace qv
