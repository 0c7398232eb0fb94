#include "platform/android/AndroidAudioManagement.h"

#include "engine/AudioMixer.h"
#include "engine/Log.h"

namespace qv {

void AndroidAudioManagement::ResetAudio(const std::string& mode) {
    if (mode != "playback") return;
    // A mixer that was never started, or was shut down, has no output to restart.
    if (!engine::AudioMixer::IsRunning()) return;
    if (!engine::AudioMixer::Reset(engine::AudioMixer::CurrentConfig())) {
        engine::Log::Error("AndroidAudioManagement: the audio output did not restart");
    }
}

} // namespace qv
