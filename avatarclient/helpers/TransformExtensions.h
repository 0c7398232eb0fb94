#pragma once
// Transform helpers of the kit: placing a transform relative to a target, and a widget's world
// rectangle and pivot. Main thread only.
#include "engine/Rect.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace engine {
class Transform;
class Widget;
}

namespace qv {

class TransformExtensions {
public:
    // Moves and turns transform part of the way (t clamped to [0, 1]) towards the pose given
    // relative to target: the offset position turned by the Euler angles rotation, and the target's
    // rotation times the Euler angles rotation + selfRotation. Nothing without a target.
    static void TransformAroundLerp(engine::Transform& transform, const engine::Transform* target, const engine::Vector3& position,
                                    const engine::Vector3& rotation, const engine::Vector3& selfRotation, float t);
    static void TransformAround(engine::Transform& transform, const engine::Transform* target, const engine::Vector3& position,
                                const engine::Vector3& rotation, const engine::Vector3& selfRotation);
    // From the world x and y of the rectangle's bottom-left corner to those of its top-right one.
    static engine::Rect GetBounds(const engine::Widget& rectTransform);
    // A new pivot, the rectangle staying where it is.
    static void SetPivot(engine::Widget& rectTransform, const engine::Vector2& pivot);
};

} // namespace qv
