/*
 * Runs the count as a routine of the component; it also completes early, reporting false, when the
 * container is unset or falls silent.
 */
#include "content/PlaybackTracking.h"

#include "content/AudioSourceContainer.h"
#include "engine/Time.h"

namespace qv {

void PlaybackTracking::StartTracking(float startTime, Completion onComplete) {
    StartRoutine(Track(startTime, std::move(onComplete)));
}

engine::Routine PlaybackTracking::Track(float startTime, Completion onComplete) {
    float t = startTime;
    const float length = audioSource ? audioSource->GetAudioLength() : 0.0f;
    // The pointer is tested on every pass because it may be unset during the wait.
    while (length > t && audioSource && audioSource->IsPlayingAudio()) {
        co_await engine::NextFrame{};
        t += engine::Time::DeltaTime();
    }
    if (onComplete) onComplete(audioSource && audioSource->IsPlayingAudio());
}

} // namespace qv
