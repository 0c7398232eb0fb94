#pragma once
// The blend-shape mask's graph on an avatar's animation component: an output named
// "Disable BlendShapes" playing the mask's clip, whose time advances with the scaled game time.
// While it plays it writes the clip's values onto the shapes the clip names, after every other
// update of the frame, so what animation and expressions set in between does not show. Main
// thread only.
#include "engine/Component.h"

#include <memory>

namespace engine {
class AnimationClip;
}

namespace qv {

class DovinaBlendShapeMaskGraph : public engine::Component {
public:
    static constexpr const char* OutputName = "Disable BlendShapes";

    void Bind(std::shared_ptr<const engine::AnimationClip> clip) { clip_ = std::move(clip); }
    const engine::AnimationClip* Clip() const { return clip_.get(); }
    void Play();
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    int PlayCount() const { return playCount_; }
    // The clip at the graph's time onto the renderers its curves name below this object.
    void Evaluate();
    void OnPreRender() override;

private:
    std::shared_ptr<const engine::AnimationClip> clip_;
    float time_ = 0.0f;
    bool playing_ = false;
    int playCount_ = 0;
};

} // namespace qv
