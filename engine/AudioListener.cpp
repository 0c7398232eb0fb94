/*
 * Passes the global volume and pause on to the mixer's atomics. A volume that is not a number
 * becomes 0, since clamp would let it through.
 */
#include "engine/AudioListener.h"

#include "engine/AudioMixer.h"
#include "engine/AudioVoice.h"

#include <algorithm>
#include <cmath>

namespace engine {

float AudioListener::Volume() { return audio_detail::ListenerVolume(); }

void AudioListener::SetVolume(float volume) {
    audio_detail::SetListenerVolume(std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f));
}

bool AudioListener::IsPaused() { return audio_detail::ListenerPaused(); }

void AudioListener::SetPause(bool paused) { audio_detail::SetListenerPaused(paused); }

void AudioListener::Update() { AudioMixer::Collect(); }

} // namespace engine
