#pragma once
// Names the additive animation an actor plays on top of its other animations.
#include "engine/Component.h"

#include <string>

namespace qv {

class AdditiveAnimationMeta : public engine::Component {
public:
    std::string AnimationType;
};

} // namespace qv
