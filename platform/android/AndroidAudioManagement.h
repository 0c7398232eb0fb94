#pragma once
// The audio output after an audio-session change: "playback" restarts the running mixer with the
// configuration it runs with; any other mode changes nothing.
#include <string>

namespace qv {

class AndroidAudioManagement {
public:
    static void ResetAudio(const std::string& mode);
};

} // namespace qv
