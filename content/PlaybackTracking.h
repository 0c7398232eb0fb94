#pragma once
// Reports when the clip of an audio source container has played to its end: it counts the frame
// times from the start position up to the clip's length while the container plays. A stop of the
// container ends the count without a report. Main thread only.
#include "engine/Component.h"
#include "engine/Routine.h"

#include <functional>

namespace qv {

class AudioSourceContainer;

class PlaybackTracking : public engine::Component {
public:
    // Called with whether the container still plays.
    using Completion = std::function<void(bool)>;

    // The container unsets itself before it goes.
    void SetAudioSource(AudioSourceContainer* source) { audioSource = source; }
    AudioSourceContainer* GetAudioSource() const { return audioSource; }
    void StartTracking(float startTime, Completion onComplete);
    void StopTracking() { StopAllRoutines(); }

private:
    engine::Routine Track(float startTime, Completion onComplete);

    AudioSourceContainer* audioSource = nullptr;
};

} // namespace qv
