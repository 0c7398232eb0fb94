#pragma once
// What the live lip sync needs of a facial animation clip: channels added to it play with it.
// Implemented by the facial clips of character animation.
#include "animation/IAnimationChannel.h"

#include <memory>

namespace qv {

class IFacialAnimationClip {
public:
    virtual ~IFacialAnimationClip() = default;
    virtual void AddAnimationChannel(const std::shared_ptr<IAnimationChannel>& channel) = 0;
};

} // namespace qv
