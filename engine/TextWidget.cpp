/*
 * Lays out a string with a font and draws the lines into an image, aligned in a rectangle. Setters
 * that affect the layout only mark it stale, and GetLayout rebuilds it on the next request.
 * Alignment is applied in Draw, so changing it costs no new layout.
 */
#include "engine/TextWidget.h"

namespace engine {

TextWidget::TextWidget() : font_(Font::Default()) {}

void TextWidget::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    layoutValid_ = false;
}

void TextWidget::SetFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    layoutValid_ = false;
}

void TextWidget::SetFont(std::shared_ptr<Font> font) {
    font_ = std::move(font);
    layoutValid_ = false;
}

void TextWidget::SetWrap(bool wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    layoutValid_ = false;
}

void TextWidget::SetLineSpacing(float spacing) {
    if (spacing == lineSpacing_) return;
    lineSpacing_ = spacing;
    layoutValid_ = false;
}

const TextLayout& TextWidget::GetLayout() const {
    const float width = wrap_ ? Size().x : 0.0f;
    // The width is compared too because the widget can be resized without passing through a setter
    // here. Without wrapping it is always 0, so resizing then keeps the layout.
    if (!layoutValid_ || width != layoutWidth_) {
        layout_ = font_ && fontSize_ > 0 ? font_->Layout(text_, fontSize_, width, lineSpacing_) : TextLayout{};
        layoutWidth_ = width;
        layoutValid_ = true;
    }
    return layout_;
}

void TextWidget::Draw(Image& target, const Rect& rect) {
    const TextLayout& layout = GetLayout();
    if (!font_ || layout.lines.empty()) return;
    const float height = layout.Height();
    float top = rect.YMax();
    // With YMin 0, height 100 and text 40 high, top is 70, leaving 30 above and below.
    if (verticalAlignment_ == VerticalAlignment::Middle) top = rect.YMin() + (rect.height + height) / 2.0f;
    if (verticalAlignment_ == VerticalAlignment::Bottom) top = rect.YMin() + height;
    float baseline = top - layout.ascender;
    for (const ShapedLine& line : layout.lines) {
        float x = rect.XMin();
        if (alignment_ == HorizontalAlignment::Center) x += (rect.width - line.width) / 2.0f;
        if (alignment_ == HorizontalAlignment::Right) x += rect.width - line.width;
        font_->DrawLine(target, line, {x, baseline}, layout.pixelSize, GetColor());
        // Y grows upwards, so later lines have smaller baselines.
        baseline -= layout.lineAdvance;
    }
}

} // namespace engine
