#pragma once
// One entry of an offset table: for an animation kind, the control and driven points and their root.
#include "animation/AnimationType.h"
#include "animation/actors/NegateAxis.h"

#include "engine/Object.h"
#include "engine/Ref.h"

namespace qv {

struct OffsetInfo {
    AnimationType type = AnimationType::Idle;
    engine::Ref<engine::Object> controlPoint;
    engine::Ref<engine::Object> drivenPoint;
    engine::Ref<engine::Object> root;
    NegateAxis negateAxis = NegateAxis::None;
};

} // namespace qv
