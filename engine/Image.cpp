/*
 * Holds a grid of 8-bit RGBA pixels and does fills, blends, sampling and scaled copies on the CPU.
 * Stored colours have straight alpha, and blending goes through Over, which works in floats and
 * rounds back to bytes. Rectangles cover whole pixels, chosen by CentreSpan from their centres.
 * Scaled and the rectangle Blit walk the destination's pixels and ask Sample for the source colour
 * at each centre.
 */
#include "engine/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Adding 0.5 rounds to nearest: 0.5 becomes 128. Clamping first keeps values beyond 1, such as
// bright tints, from wrapping.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// Source over destination, both with straight alpha.
Color32 Over(Color32 dst, const Color& src) {
    const float sa = std::clamp(src.a, 0.0f, 1.0f);
    if (sa <= 0.0f) return dst;
    if (sa >= 1.0f) return {ToByte(src.r), ToByte(src.g), ToByte(src.b), 255};
    const Color d = ToColor(dst);
    // The share of the destination still seen through the source. Red at alpha 0.5 over opaque
    // blue gives keep 0.5 and a 1, hence (128, 0, 128, 255).
    const float keep = d.a * (1.0f - sa);
    const float a = sa + keep;
    if (a <= 0.0f) return {};
    // Dividing by the combined alpha turns the weighted sum back into straight colour; over a
    // fully clear pixel the source colour comes out undimmed.
    return {ToByte((src.r * sa + d.r * keep) / a), ToByte((src.g * sa + d.g * keep) / a),
            ToByte((src.b * sa + d.b * keep) / a), ToByte(a)};
}

} // namespace

// Negative sizes become 0, an empty image. Widening before the product keeps large images from
// overflowing int.
Image::Image(int width, int height, Color32 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

// Outside the image the result is a default Color32, so callers needn't check bounds.
Color32 Image::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return Row(y)[x];
}

void Image::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Row(y)[x] = c;
}

void Image::Fill(Color32 c) { std::fill(pixels_.begin(), pixels_.end(), c); }

// Coverage scales the alpha only: alpha 0.8 at coverage 0.5 blends as 0.4.
void Image::BlendPixel(int x, int y, const Color& c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Color s = c;
    s.a *= coverage;
    Color32& p = Row(y)[x];
    p = Over(p, s);
}

namespace {

// Pixel index range [first, last) whose centres lie in [lo, hi).
void CentreSpan(float lo, float hi, int limit, int& first, int& last) {
    // From 1.5 to 3.5 this gives 1 and 3, so pixels 1 and 2. The half-open range means two
    // rectangles sharing an edge neither overlap nor leave a gap; a span outside the image gives
    // first >= last and an empty loop.
    first = std::max(0, static_cast<int>(std::ceil(lo - 0.5f)));
    last = std::min(limit, static_cast<int>(std::ceil(hi - 0.5f)));
}

} // namespace

void Image::FillRect(const Rect& rect, const Color& c) {
    int x0, x1, y0, y1;
    CentreSpan(rect.XMin(), rect.XMax(), width_, x0, x1);
    CentreSpan(rect.YMin(), rect.YMax(), height_, y0, y1);
    for (int y = y0; y < y1; ++y) {
        Color32* row = Row(y);
        for (int x = x0; x < x1; ++x) row[x] = Over(row[x], c);
    }
}

// u and v run from 0 to 1 across the image, and values outside repeat the edge pixels.
Color Image::Sample(float u, float v, FilterMode filter) const {
    if (Empty()) return Color::Clear();
    if (filter == FilterMode::Point) {
        const int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(width_))), 0, width_ - 1);
        // The clamp matters at exactly 1: with a height of 4, v = 1 gives row 4, which is brought
        // back to 3.
        const int y = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(height_))), 0, height_ - 1);
        return ToColor(Row(y)[x]);
    }
    // Texel centres sit at half positions, hence the shift. With a width of 4, u = 0.5 gives 1.5,
    // an even mix of texels 1 and 2. Clamping to 0 first also makes the int cast below equal to
    // floor.
    const float fx = std::clamp(u * static_cast<float>(width_) - 0.5f, 0.0f, static_cast<float>(width_ - 1));
    const float fy = std::clamp(v * static_cast<float>(height_) - 0.5f, 0.0f, static_cast<float>(height_ - 1));
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, width_ - 1);
    const int y1 = std::min(y0 + 1, height_ - 1);
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    // Interpolate premultiplied values so that transparent texels lend no colour to their neighbours.
    float r = 0, g = 0, b = 0, a = 0;
    auto add = [&](Color32 p, float w) {
        const float pa = p.a / 255.0f * w;
        r += p.r / 255.0f * pa;
        g += p.g / 255.0f * pa;
        b += p.b / 255.0f * pa;
        a += pa;
    };
    // The four weights add up to 1; at the last row or column both neighbours are the same texel.
    add(Row(y0)[x0], (1 - tx) * (1 - ty));
    add(Row(y0)[x1], tx * (1 - ty));
    add(Row(y1)[x0], (1 - tx) * ty);
    add(Row(y1)[x1], tx * ty);
    if (a <= 0.0f) return Color::Clear();
    // Back to straight alpha: opaque red mixed evenly with a clear texel stays pure red at alpha
    // 0.5.
    return {r / a, g / a, b / a, a};
}

Image Image::Scaled(int width, int height, FilterMode filter) const {
    Image out(width, height);
    if (Empty()) return out;
    for (int y = 0; y < out.height_; ++y) {
        // Maps pixel centres, not corners: halving 4 pixels to 2 samples at 0.25, midway between
        // the centres of texels 0 and 1.
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(out.height_);
        Color32* row = out.Row(y);
        for (int x = 0; x < out.width_; ++x) {
            const Color c = Sample((static_cast<float>(x) + 0.5f) / static_cast<float>(out.width_), v, filter);
            row[x] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
        }
    }
    return out;
}

void Image::Blit(const Image& source, const Rect& dest, FilterMode filter, const Color& tint, const Rect& clip) {
    // A zero side would divide by zero below.
    if (source.Empty() || dest.width == 0.0f || dest.height == 0.0f) return;
    float lx = dest.XMin(), hx = dest.XMax(), ly = dest.YMin(), hy = dest.YMax();
    // A clip with both sides zero means no clipping; with just one side zero it still applies.
    if (clip.width != 0.0f || clip.height != 0.0f) {
        lx = std::max(lx, clip.XMin());
        hx = std::min(hx, clip.XMax());
        ly = std::max(ly, clip.YMin());
        hy = std::min(hy, clip.YMax());
    }
    int x0, x1, y0, y1;
    CentreSpan(lx, hx, width_, x0, x1);
    CentreSpan(ly, hy, height_, y0, y1);
    const bool plain = tint == Color::White();
    for (int y = y0; y < y1; ++y) {
        const float v = (static_cast<float>(y) + 0.5f - dest.YMin()) / (dest.YMax() - dest.YMin());
        Color32* row = Row(y);
        for (int x = x0; x < x1; ++x) {
            // Measured against the whole dest, not the clipped range, so clipping cuts the picture
            // off instead of squeezing it.
            const float u = (static_cast<float>(x) + 0.5f - dest.XMin()) / (dest.XMax() - dest.XMin());
            const Color c = source.Sample(u, v, filter);
            row[x] = Over(row[x], plain ? c : c * tint);
        }
    }
}

// Copies pixel for pixel without sampling; parts outside are dropped, so x = -2 loses the source's
// first two columns. Fully clear pixels leave the destination alone and opaque ones skip the float
// blend.
void Image::Blit(const Image& source, int x, int y) {
    for (int sy = 0; sy < source.height_; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= height_) continue;
        const Color32* src = source.Row(sy);
        Color32* dst = Row(dy);
        for (int sx = 0; sx < source.width_; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= width_) continue;
            if (src[sx].a == 0) continue;
            dst[dx] = src[sx].a == 255 ? src[sx] : Over(dst[dx], ToColor(src[sx]));
        }
    }
}

} // namespace engine
