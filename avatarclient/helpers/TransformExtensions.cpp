/*
 * Places a transform relative to a target and converts between a widget's pivot, size and
 * position. TransformAround is TransformAroundLerp with t = 1, so both share one pose calculation.
 */
#include "avatarclient/helpers/TransformExtensions.h"

#include "engine/Matrix4x4.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"
#include "engine/Widget.h"

#include <algorithm>

namespace qv {

void TransformExtensions::TransformAroundLerp(engine::Transform& transform, const engine::Transform* target, const engine::Vector3& position,
                                              const engine::Vector3& rotation, const engine::Vector3& selfRotation, float t) {
    if (!target) return;
    const float c = std::clamp(t, 0.0f, 1.0f);
    const engine::Vector3 offset = engine::Quaternion::Euler(rotation) * position;
    // The target's position and rotation at unit scale, taking the offset to world space.
    const engine::Vector3 destination = target->Position() + target->Rotation() * offset;
    const engine::Vector3 p = transform.Position();
    // With c = 0.25, a transform at x = 0 and a destination at x = 8 ends at x = 2.
    transform.SetPosition(p + (destination - p) * c);
    // selfRotation enters only here, so it turns the transform without changing where it is
    // placed. The angles are added per axis before the conversion, which is not the same as
    // multiplying two quaternions.
    const engine::Quaternion towards = target->Rotation() * engine::Quaternion::Euler(rotation + selfRotation);
    transform.SetRotation(engine::Quaternion::Lerp(transform.Rotation(), towards, t));
}

void TransformExtensions::TransformAround(engine::Transform& transform, const engine::Transform* target, const engine::Vector3& position,
                                          const engine::Vector3& rotation, const engine::Vector3& selfRotation) {
    TransformAroundLerp(transform, target, position, rotation, selfRotation, 1.0f);
}

engine::Rect TransformExtensions::GetBounds(const engine::Widget& rectTransform) {
    const engine::Vector2 size = rectTransform.Size();
    const engine::Vector2 pivot = rectTransform.Pivot();
    const engine::Matrix4x4 toWorld = rectTransform.GetTransform().LocalToWorldMatrix();
    // The pivot is the local origin, so the corners lie at fractions of the size around it: size
    // (200, 100) with pivot (0.5, 0) gives (-100, 0) and (100, 100) before the matrix is applied.
    const engine::Vector3 bottomLeft = toWorld.MultiplyPoint3x4({-pivot.x * size.x, -pivot.y * size.y, 0.0f});
    const engine::Vector3 topRight = toWorld.MultiplyPoint3x4({(1.0f - pivot.x) * size.x, (1.0f - pivot.y) * size.y, 0.0f});
    return {bottomLeft.x, bottomLeft.y, topRight.x - bottomLeft.x, topRight.y - bottomLeft.y};
}

void TransformExtensions::SetPivot(engine::Widget& rectTransform, const engine::Vector2& pivot) {
    engine::Transform& transform = rectTransform.GetTransform();
    const engine::Vector2 size = rectTransform.Size();
    // The old pivot has to be read before SetPivot replaces it, since the offset is the difference
    // of the two.
    const engine::Vector2 old = rectTransform.Pivot();
    const engine::Vector3 scale = transform.LocalScale();
    const engine::Vector3 offset =
        transform.Rotation() * engine::Vector3((old.x - pivot.x) * size.x * scale.x, (old.y - pivot.y) * size.y * scale.y, 0.0f);
    rectTransform.SetPivot(pivot);
    // The position follows the pivot: on an unrotated widget 200 wide at scale 1, going from pivot
    // x 0.5 to 0 gives an offset of 100, so the position moves 100 to the left, onto the left
    // edge.
    transform.SetLocalPosition(transform.LocalPosition() - offset);
}

} // namespace qv
