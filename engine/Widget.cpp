/*
 * Maps a widget's anchor, offset, pivot and size to a rectangle.
 */
#include "engine/Widget.h"

#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

Vector2 Widget::AnchoredPosition() const {
    const Vector3& p = GetTransform().LocalPosition();
    return {p.x, p.y};
}

void Widget::SetAnchoredPosition(Vector2 position) {
    Transform& t = GetTransform();
    // Keeps the object's own z.
    t.SetLocalPosition({position.x, position.y, t.LocalPosition().z});
}

Rect Widget::RectIn(const Rect& parent) const {
    const Vector2 at = parent.NormalizedToPoint(anchor_) + AnchoredPosition();
    // With size (100, 50), a centred pivot landing at (200, 100) puts the corner at (150, 75).
    return {at.x - pivot_.x * size_.x, at.y - pivot_.y * size_.y, size_.x, size_.y};
}

void Widget::Draw(Image&, const Rect&) {}

} // namespace engine
