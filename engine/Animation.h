#pragma once
// The legacy animation component: plays one clip on its object's hierarchy, without an animator,
// by sampling the clip at the playing time each frame.
#include "engine/AnimationClip.h"
#include "engine/Component.h"

#include <memory>

namespace engine {

class Animation : public Component {
public:
    const std::shared_ptr<AnimationClip>& Clip() const { return clip_; }
    void SetClip(std::shared_ptr<AnimationClip> clip) { clip_ = std::move(clip); }
    // Starts the clip when the component starts (on by default).
    bool PlayAutomatically() const { return playAutomatically_; }
    void SetPlayAutomatically(bool play) { playAutomatically_ = play; }

    // From the start; false without a clip.
    bool Play();
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    // Seconds into the clip.
    float Time() const { return time_; }
    // Poses the hierarchy at a time of the clip now, playing or not.
    void Sample(float time);

    void Start() override;
    void Update() override;

private:
    std::shared_ptr<AnimationClip> clip_;
    bool playAutomatically_ = true;
    bool playing_ = false;
    float time_ = 0.0f;
};

} // namespace engine
