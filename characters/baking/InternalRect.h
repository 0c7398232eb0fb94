#pragma once
// A region of the atlas in fractions of it (0 to 1): every value divided by the lookup texture's
// width, rows included (the lookup texture is square), rows counted from the bottom.
namespace qv {

class InternalRect {
public:
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float widthRatio = 1.0f;   // height / width
    float heightRatio = 1.0f;  // width / height

    float X() const { return left; }
    float Y() const { return top; }
    float Width() const { return width; }
    float Height() const { return height; }
    float WidthRatio() const { return widthRatio; }
    float HeightRatio() const { return heightRatio; }
};

} // namespace qv
