#pragma once
// What one face-rig name drives on another face: the kind of binding, its targets in order and an
// optional key mapper.
#include "animation/IAnimationChannel.h"
#include "animation/actors/BindingData.h"
#include "animation/actors/BindingType.h"

#include <vector>

namespace qv {

struct TransformBinding {
    BindingType bindingType = BindingType::None;
    std::vector<BindingData> bindingData;
    IAnimationChannel::KeyMapper mapKey;
};

} // namespace qv
