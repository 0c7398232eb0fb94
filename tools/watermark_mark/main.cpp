// watermarkmark: draws the films' watermark, the program's initial as a ring with a tail over its
// name on a dark, half-transparent rounded badge, as a PNG; the editions colour the initial.
// usage: watermarkmark <out.png> [size] [RRGGBB]   (size in pixels, square, default 96; white)
#include "engine/Font.h"
#include "engine/Image.h"
#include "engine/PngCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Inside tests at a point of the unit square, 0,0 bottom left (y up).
struct Shape {
    static bool Badge(float x, float y) {
        constexpr float r = 0.17f;
        const float dx = std::max({r - x, 0.0f, x - (1.0f - r)});
        const float dy = std::max({r - y, 0.0f, y - (1.0f - r)});
        return dx * dx + dy * dy <= r * r;
    }
    // The initial sits in the upper part, above the name.
    static constexpr float CX = 0.5f, CY = 0.60f;
    static bool Ring(float x, float y) {
        const float r = std::hypot(x - CX, y - CY);
        return r <= 0.25f && r >= 0.18f;
    }
    static bool Tail(float x, float y) {
        // A bar leaving the ring at the lower right, at -45 degrees.
        const float u = ((x - CX) - (y - CY)) / std::sqrt(2.0f);
        const float v = ((x - CX) + (y - CY)) / std::sqrt(2.0f);
        return u >= 0.14f && u <= 0.33f && std::fabs(v) <= 0.04f;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: watermarkmark <out.png> [size] [RRGGBB]\n");
        return 2;
    }
    const int size = argc >= 3 ? std::atoi(argv[2]) : 96;
    if (size < 32 || size > 1024) {
        std::fprintf(stderr, "watermarkmark: size must be 32 to 1024\n");
        return 2;
    }
    const auto font = engine::Font::Default();
    if (!font) {
        std::fprintf(stderr, "watermarkmark: no font\n");
        return 1;
    }
    const engine::Color badge{0.06f, 0.08f, 0.12f, 1.0f};
    const engine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color initial = white;
    if (argc == 4) {
        const std::string hex = argv[3];
        char* end = nullptr;
        const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
        if (hex.size() != 6 || *end != '\0') {
            std::fprintf(stderr, "watermarkmark: the colour is six hex digits\n");
            return 2;
        }
        initial = engine::Color(static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                                static_cast<float>(rgb & 0xff) / 255.0f, 1.0f);
    }
    constexpr int samples = 4; // per axis, for smooth edges
    engine::Image image(size, size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int inBadge = 0, inMark = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / samples) / static_cast<float>(size);
                    const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / samples) / static_cast<float>(size);
                    if (Shape::Badge(x, y)) ++inBadge;
                    if (Shape::Ring(x, y) || Shape::Tail(x, y)) ++inMark;
                }
            }
            constexpr float all = samples * samples;
            if (inBadge > 0) image.BlendPixel(px, py, badge, 0.55f * static_cast<float>(inBadge) / all);
            if (inMark > 0) image.BlendPixel(px, py, initial, static_cast<float>(inMark) / all);
        }
    }
    // The name, as wide as the badge allows.
    const std::string name = "quorvane";
    int pixelSize = size / 5;
    engine::ShapedLine line = font->ShapeLine(name, pixelSize);
    while (pixelSize > 6 && line.width > 0.86f * static_cast<float>(size)) line = font->ShapeLine(name, --pixelSize);
    const engine::Vector2 origin((static_cast<float>(size) - line.width) / 2.0f, 0.11f * static_cast<float>(size));
    font->DrawLine(image, line, origin, pixelSize, white);

    std::string error;
    if (!engine::PngCodec::Save(image, argv[1], &error)) {
        std::fprintf(stderr, "watermarkmark: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
