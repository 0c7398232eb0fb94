#pragma once
// A change to one transform's local pose, added on top of what animation left: an offset added to
// the position, a scale multiplied per component, a rotation multiplied on the right.
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <string>

namespace qv {

struct DovinaExpression {
    engine::Vector3 position{0.0f, 0.0f, 0.0f};
    engine::Vector3 scale{1.0f, 1.0f, 1.0f};
    engine::Quaternion rotation = engine::Quaternion::Identity();
};

struct DovinaModifierExpression {
    std::string name;
    DovinaExpression expression;
};

} // namespace qv
