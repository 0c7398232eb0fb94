#pragma once
// An RGBA8 image in memory. Row 0 is the bottom row, as in textures and in the y-up screen space
// of the canvas; PNG files keep their top row first and PngCodec turns them over.
// Pixels hold straight (not premultiplied) alpha.
#include "engine/Color.h"
#include "engine/Rect.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

enum class FilterMode { Point, Bilinear };

class Image {
public:
    // Decoders refuse pictures wider or taller than this: a few bytes of header can claim any size.
    static constexpr int MaxDecodedSide = 16384;

    Image() = default;
    Image(int width, int height, Color32 fill = {});
    // Takes the pixels over (rows bottom first); a vector of another size gives an empty image.
    Image(int width, int height, std::vector<Color32>&& pixels) {
        if (width > 0 && height > 0 &&
            pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
            width_ = width;
            height_ = height;
            pixels_ = std::move(pixels);
        }
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // Out-of-range reads give transparent black; out-of-range writes are ignored.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    Color32* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    const Color32* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    // width x height x 4 bytes, rows bottom first.
    const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }
    const std::vector<Color32>& Pixels() const { return pixels_; }

    void Fill(Color32 c);
    // Source-over blend of a colour onto one pixel; coverage scales the colour's alpha.
    void BlendPixel(int x, int y, const Color& c, float coverage = 1.0f);
    // Blends the colour over the pixels whose centres lie inside the rectangle.
    void FillRect(const Rect& rect, const Color& c);

    // The colour at normalised coordinates (0,0 the bottom-left corner, 1,1 the top-right), edges
    // clamped; bilinear sampling interpolates between texel centres.
    Color Sample(float u, float v, FilterMode filter) const;
    Image Scaled(int width, int height, FilterMode filter) const;

    // Draws the source stretched over dest (pixel units of this image), tinted, blended over what is
    // there. Only the part of dest inside clip is touched (the whole image when clip is empty).
    void Blit(const Image& source, const Rect& dest, FilterMode filter, const Color& tint = Color::White(),
              const Rect& clip = {});
    // Copies the source unscaled with its lower-left corner at (x, y), blended.
    void Blit(const Image& source, int x, int y);

    bool operator==(const Image&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Color32> pixels_;
};

} // namespace engine
