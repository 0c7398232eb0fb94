#pragma once
// Text on a canvas: laid out in the rectangle (wrapped at its width unless wrapping is off),
// aligned horizontally and vertically, drawn in the widget's colour. Text that does not fit
// overflows the rectangle.
#include "engine/Font.h"
#include "engine/Widget.h"

#include <memory>
#include <string>

namespace engine {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

class TextWidget : public Widget {
public:
    TextWidget();

    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size);
    // The default font unless another is set; nullptr draws nothing.
    const std::shared_ptr<Font>& GetFont() const { return font_; }
    void SetFont(std::shared_ptr<Font> font);
    HorizontalAlignment Alignment() const { return alignment_; }
    void SetAlignment(HorizontalAlignment alignment) { alignment_ = alignment; }
    VerticalAlignment VerticalAlign() const { return verticalAlignment_; }
    void SetVerticalAlignment(VerticalAlignment alignment) { verticalAlignment_ = alignment; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool wrap);
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing);

    // The laid-out text for the current settings and width.
    const TextLayout& GetLayout() const;
    int LineCount() const { return GetLayout().LineCount(); }

    void Draw(Image& target, const Rect& rect) override;

private:
    std::string text_;
    int fontSize_ = 14;
    std::shared_ptr<Font> font_;
    HorizontalAlignment alignment_ = HorizontalAlignment::Left;
    VerticalAlignment verticalAlignment_ = VerticalAlignment::Top;
    bool wrap_ = true;
    float lineSpacing_ = 1.0f;
    mutable TextLayout layout_;
    mutable bool layoutValid_ = false;
    mutable float layoutWidth_ = 0.0f;
};

} // namespace engine
