#pragma once
// Composes the widgets below its object into an image the size of the screen: depth first,
// parents before children and children in order, skipping inactive objects and disabled widgets.
// The canvas rectangle is the whole target, y up from the bottom-left corner.
#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Rect.h"

namespace engine {

class Widget;

class Canvas : public Component {
public:
    // Draws over what the target already holds. The GPU renderer uploads the result as a texture
    // drawn over the whole screen.
    void Render(Image& target);
    // Where the widget lands on a canvas of that size.
    Rect WidgetRect(const Widget& widget, Vector2 canvasSize) const;
};

} // namespace engine
