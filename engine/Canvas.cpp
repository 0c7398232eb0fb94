/*
 * Walks the transforms below the canvas and resolves each widget's rectangle against that of its
 * nearest widget ancestor, or the whole canvas if it has none, drawing on the way down or only
 * measuring.
 */
#include "engine/Canvas.h"

#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/Widget.h"

#include <vector>

namespace engine {

namespace {

void RenderChildren(const Transform& parent, const Rect& parentRect, Image& target) {
    for (const Transform* child : parent.Children()) {
        Object& object = child->GetObject();
        if (!object.ActiveSelf() || object.IsDestroyed()) continue;
        Rect rect = parentRect;
        if (Widget* widget = object.GetComponent<Widget>()) {
            // A disabled widget hides its whole subtree, while an object without a widget passes
            // its parent's rectangle through.
            if (!widget->Enabled()) continue;
            rect = widget->RectIn(parentRect);
            widget->Draw(target, rect);
        }
        RenderChildren(*child, rect, target);
    }
}

} // namespace

void Canvas::Render(Image& target) {
    if (target.Empty() || !GetObject().ActiveInHierarchy()) return;
    RenderChildren(GetTransform(), Rect(0.0f, 0.0f, static_cast<float>(target.Width()), static_cast<float>(target.Height())),
                   target);
}

Rect Canvas::WidgetRect(const Widget& widget, Vector2 canvasSize) const {
    std::vector<const Widget*> chain;
    // Collected from the widget upwards, then applied in reverse, since each rectangle needs its
    // parent's first. Enabled and active states are not considered here.
    for (const Transform* t = &widget.GetTransform(); t && t != &GetTransform(); t = t->Parent()) {
        if (const Widget* w = t->GetObject().GetComponent<Widget>()) chain.push_back(w);
    }
    Rect rect(0.0f, 0.0f, canvasSize.x, canvasSize.y);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) rect = (*it)->RectIn(rect);
    return rect;
}

} // namespace engine
