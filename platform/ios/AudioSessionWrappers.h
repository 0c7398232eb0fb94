#pragma once
// The phone's audio session: nothing to set here.
#include <string>

namespace qv {

class AudioSessionWrappers {
public:
    static void SetAudioSession(const std::string&) {}
};

} // namespace qv
