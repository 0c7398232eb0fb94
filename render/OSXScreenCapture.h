#pragma once
// The desktop capture of the other system: the shared protocol, the texture handle taken at the
// start.
#include "render/ThreadedScreenCapture.h"

namespace qv {

class OSXScreenCapture : public ThreadedScreenCapture {
public:
    OSXScreenCapture(const std::string& tempVideo, const std::string& tempAudio)
        : ThreadedScreenCapture(tempVideo, tempAudio, {true, "", ""}) {}
};

} // namespace qv
