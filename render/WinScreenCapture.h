#pragma once
// The Windows desktop capture: the shared protocol without the texture handle; it says that it
// records without a sound source and when its worker is about to finish.
#include "render/ThreadedScreenCapture.h"

namespace qv {

class WinScreenCapture : public ThreadedScreenCapture {
public:
    static constexpr const char* NO_AUDIO_SOURCE =
        "WinCapture: called but no audio source was specified.  Set the Save Audio property to the object that has "
        "the AudioListener and AndroidCapture components.";

    WinScreenCapture(const std::string& tempVideo, const std::string& tempAudio)
        : ThreadedScreenCapture(tempVideo, tempAudio, {false, NO_AUDIO_SOURCE, "Encoding thread about to finish"}) {}
};

} // namespace qv
