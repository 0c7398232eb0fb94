// splashlogo: draws the splash logo, a ring with a tail around a play triangle, as a PNG.
// usage: splashlogo <out.png> [size]   (size in pixels, square, default 512)
#include "engine/Image.h"
#include "engine/PngCodec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Shape {
    // Inside tests at a point of the unit square centred on 0 (y up).
    static bool Ring(float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        return r <= 0.40f && r >= 0.31f;
    }
    static bool Tail(float x, float y) {
        // A bar leaving the ring at the lower right, at -45 degrees.
        const float u = (x - y) / std::sqrt(2.0f);  // along the bar
        const float v = (x + y) / std::sqrt(2.0f);  // across it
        return u >= 0.30f && u <= 0.49f && std::fabs(v) <= 0.055f;
    }
    static bool Triangle(float x, float y) {
        // Pointing right, its centroid at the centre.
        const float left = -0.10f, right = 0.17f, half = 0.155f;
        if (x < left || x > right) return false;
        return std::fabs(y) <= half * (right - x) / (right - left);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: splashlogo <out.png> [size]\n");
        return 2;
    }
    const int size = argc == 3 ? std::atoi(argv[2]) : 512;
    if (size < 16 || size > 4096) {
        std::fprintf(stderr, "splashlogo: size must be 16 to 4096\n");
        return 2;
    }
    const engine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    const engine::Color amber{1.0f, 0.72f, 0.30f, 1.0f};
    constexpr int samples = 4; // per axis, for smooth edges
    engine::Image image(size, size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int ring = 0, triangle = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / samples) / static_cast<float>(size) - 0.5f;
                    const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / samples) / static_cast<float>(size) - 0.5f;
                    if (Shape::Ring(x, y) || Shape::Tail(x, y)) ++ring;
                    else if (Shape::Triangle(x, y)) ++triangle;
                }
            }
            constexpr float all = samples * samples;
            if (ring > 0) image.BlendPixel(px, py, white, static_cast<float>(ring) / all);
            if (triangle > 0) image.BlendPixel(px, py, amber, static_cast<float>(triangle) / all);
        }
    }
    std::string error;
    if (!engine::PngCodec::Save(image, argv[1], &error)) {
        std::fprintf(stderr, "splashlogo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
