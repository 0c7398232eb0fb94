#pragma once
// An actor's face player, a component on the actor's object: the live lip sync starts and stops
// its clips, the stage sets its speed. The animation commands run as routines on it, so stopping
// its routines ends the actor's current command. Implemented by character animation's facial
// player.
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
    // Playing speed of the clips it plays.
    virtual void SetSpeed(float speed) = 0;
};

} // namespace qv
