#pragma once
// A rectangle on a canvas, placed from its parent's rectangle (the parent widget's, or the whole
// canvas when the parent carries none): the anchor is a point of that rectangle in 0..1, the
// object's local position (x, y) is the offset from it in pixels, and the pivot is the point of
// this rectangle that lands there. Screen space is y up with (0, 0) at the bottom-left corner.
// A plain Widget draws nothing and only groups and places its children.
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"

namespace engine {

class Widget : public Component {
public:
    Vector2 Anchor() const { return anchor_; }
    void SetAnchor(Vector2 anchor) { anchor_ = anchor; }
    Vector2 Pivot() const { return pivot_; }
    void SetPivot(Vector2 pivot) { pivot_ = pivot; }
    Vector2 Size() const { return size_; }
    void SetSize(Vector2 size) { size_ = size; }
    // The object's local position.
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& color) { color_ = color; }

    Rect RectIn(const Rect& parent) const;

    virtual void Draw(Image& target, const Rect& rect);

private:
    Vector2 anchor_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 size_{100.0f, 100.0f};
    Color color_ = Color::White();
};

} // namespace engine
