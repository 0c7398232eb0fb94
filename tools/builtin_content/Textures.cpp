/*
 * Paints small grey patterns texel by texel. Each public function hands Draw a formula that maps a
 * texel's position and one noise value to a brightness, and Draw clamps it, spreads it over red,
 * green and blue and stores it opaque. The noise sequence starts from the caller's seed plus a
 * suffix per pattern and advances once per texel in row order, so changing the walk order or a
 * suffix changes the texels.
 */
#include "tools/builtin_content/Textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace qv::tools {
namespace {

// A small deterministic generator seeded from a name (FNV-1a), so textures never depend on the run.
class Noise {
public:
    explicit Noise(const std::string& seed) {
        state_ = 2166136261u;
        for (unsigned char c : seed) state_ = (state_ ^ c) * 16777619u;
        // Zero is the one state the shifts below cannot leave, so it would give zeros for ever.
        if (state_ == 0) state_ = 1;
    }
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The low 24 bits fit a float exactly, so the result runs from 0 to 1 with both ends
        // possible.
        return static_cast<float>(state_ & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
    }

private:
    std::uint32_t state_;
};

Texture Draw(int size, const std::string& seed, const std::function<float(int, int, float)>& grey,
             const std::function<void(int, int, float&, float&, float&)>& tint = nullptr) {
    Texture t;
    t.width = t.height = size;
    t.rgba.reserve(static_cast<std::size_t>(size * size * 4));
    Noise noise(seed);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float v = std::clamp(grey(x, y, noise.Next()), 0.0f, 1.0f);
            float r = v, g = v, b = v;
            if (tint) tint(x, y, r, g, b);
            for (float c : {r, g, b}) t.rgba.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)));
            t.rgba.push_back(255);
        }
    }
    return t;
}

} // namespace

Texture ClothTexture(const std::string& seed) {
    return Draw(64, seed + ".cloth", [](int x, int y, float n) {
        // Checks of 2x2 texels: (0,0) and (2,2) are raised, (2,0) is not.
        const bool warp = ((x / 2) + (y / 2)) % 2 == 0;
        return 0.86f + (warp ? 0.08f : 0.0f) + 0.05f * n;
    });
}

Texture SkinTexture(const std::string& seed) {
    return Draw(32, seed + ".skin", [](int, int, float n) { return 0.95f + 0.05f * n; });
}

Texture WoodTexture(const std::string& seed) {
    // The shades have a generator of their own, so they take no values from the noise Draw uses.
    Noise boards(seed + ".boards");
    float shade[8];
    for (float& s : shade) s = 0.8f + 0.2f * boards.Next();
    return Draw(128, seed + ".wood", [&](int x, int y, float n) {
        const int board = y / 16;
        const float grain = 0.06f * std::sin(static_cast<float>(x) * 0.35f + static_cast<float>(board) * 2.1f +
                                             3.0f * std::sin(static_cast<float>(y) * 0.4f));
        // A board is 16 rows high, and its end joint shifts by 37 texels per board: x = 0 on board
        // 0, x = 91 on board 1.
        const bool seam = y % 16 == 0 || ((x + board * 37) % 128) == 0;
        return seam ? 0.45f : shade[board % 8] + grain + 0.05f * n;
    });
}

Texture WallpaperTexture(const std::string& seed) {
    return Draw(64, seed + ".wall", [](int x, int y, float n) {
        const bool stripe = (x % 16) < 3;
        const bool dot = (x % 16) >= 7 && (x % 16) <= 9 && (y % 16) >= 7 && (y % 16) <= 9;
        return (stripe ? 0.88f : 1.0f) - (dot ? 0.08f : 0.0f) - 0.03f * n;
    });
}

Texture RugTexture(const std::string& seed) {
    return Draw(64, seed + ".rug", [](int x, int y, float n) {
        // Distance to the nearest edge, from 0 at the rim to 31 in the middle.
        const int edge = std::min({x, y, 63 - x, 63 - y});
        const bool border = edge >= 4 && edge < 8;
        const bool diamond = (std::abs(x - 32) + std::abs(y - 32)) % 12 < 3 && edge >= 10;
        return (border || diamond ? 0.6f : 0.95f) - 0.06f * n;
    });
}

Texture GrainTexture(const std::string& seed) {
    return Draw(32, seed + ".grain", [](int, int, float n) { return 0.9f + 0.1f * n; });
}

} // namespace qv::tools
