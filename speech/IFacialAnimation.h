#pragma once
// What the live lip sync needs of an actor's facial animation component: start and stop a clip.
// Implemented by character animation's facial player.
#include "engine/Component.h"
#include "speech/IFacialAnimationClip.h"

#include <cstdint>
#include <memory>

namespace qv {

class IFacialAnimation : public engine::Component {
public:
    // Frames per second of facial clips.
    static constexpr int FRAMERATE = 30;

    virtual void PlayFacialAnimation(const std::shared_ptr<IFacialAnimationClip>& clip, bool transition,
                                     std::int32_t transitionMS, std::int32_t playTimeMS) = 0;
    virtual void StopFacialAnimation(const std::shared_ptr<IFacialAnimationClip>& clip) = 0;
};

} // namespace qv
