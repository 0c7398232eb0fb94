#pragma once
// Loads a WAV file (a spoken line, a recording, a user's imported sound) into a buffered audio
// clip, in a later frame, the way the platform's audio-file loading does for "file:///"
// addresses. The callback gets null and the reason when the file is missing (at once) or is no
// readable WAV.
#include "engine/AudioClip.h"
#include "engine/Routine.h"

#include <functional>
#include <string>

namespace qv {

class WavClipLoader {
public:
    using Callback = std::function<void(engine::AudioClipPtr clip, const std::string& error)>;

    // "file:///" followed by the full path, as the loading is addressed.
    static std::string AddressOf(const std::string& fullPath) { return "file:///" + fullPath; }
    static engine::Routine Load(std::string fullPath, Callback onDone);
};

} // namespace qv
