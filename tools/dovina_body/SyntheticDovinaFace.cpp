/*
 * Draws the synthetic face twice from one set of curves: as strips of texture coordinates along
 * brows, lips and lids, and as PNG pictures painted pixel by pixel. The curves give a height s for
 * an angle theta on the head. Strips turn such places into texture coordinates with HeadUv, while
 * the skin and blusher pictures go back from a pixel with HeadPlace, so the two must stay inverse.
 * Changing a brow or lip curve moves the painted feature and its strip together.
 */
#include "tools/dovina_body/SyntheticDovinaFace.h"

#include "engine/Texture.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace qv {
namespace {

using Body = SyntheticDovinaBody;
constexpr float kPi = 3.14159265f;
constexpr int kSteps = 16;

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Peaks at 1 for x = 0 and is down to about 0.37 at one width, on either side.
float Gauss(float x, float width) { return std::exp(-(x / width) * (x / width)); }

engine::Color Mix(const engine::Color& a, const engine::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// 1 at the middle of the mouth, 0 at the corners and beyond. The clamp matters because the lip
// curves raise this to fractional powers, which give NaN for a negative base.
float LipWidth(float theta) { return std::max(0.0f, 1.0f - (theta / Body::kMouthTheta) * (theta / Body::kMouthTheta)); }
// The narrow dip makes the notch in the middle: the edge is 0.06 above the mouth line there, not
// 0.075, and meets that line at the corners.
float LipTop(float theta) { return Body::MouthS() + 0.075f * std::pow(LipWidth(theta), 0.6f) - 0.015f * Gauss(theta, 0.05f); }
float LipBottom(float theta) { return Body::MouthS() - 0.1f * std::pow(LipWidth(theta), 0.7f); }

// The brow from its inner end (0) to its outer end (1).
constexpr float kBrowInner = 0.16f, kBrowOuter = 0.64f;
// Not clamped, so values below 0 or above 1 tell the skin painter how far past an end it is; the
// two curves below clamp for themselves.
float BrowAlong(float theta) { return (std::abs(theta) - kBrowInner) / (kBrowOuter - kBrowInner); }
float BrowCentre(float t) { return Body::kBrowS - 0.015f + 0.05f * std::sin(kPi * 0.85f * std::clamp(t, 0.0f, 1.0f)); }
float BrowHalf(float t) { return 0.04f * (1.0f - std::clamp(t, 0.0f, 1.0f)) + 0.016f * std::clamp(t, 0.0f, 1.0f); }

// Both edges are sampled at the same angles, so entries with equal index face each other. With 16
// steps each edge has 17 points, both ends included.
SyntheticDovinaFace::Strip Band(float from, float to, const std::function<float(float)>& first, const std::function<float(float)>& second) {
    SyntheticDovinaFace::Strip strip;
    for (int i = 0; i <= kSteps; ++i) {
        const float theta = from + (to - from) * static_cast<float>(i) / kSteps;
        strip.first.push_back(Body::HeadUv(theta, first(theta)));
        strip.second.push_back(Body::HeadUv(theta, second(theta)));
    }
    return strip;
}

std::vector<std::uint8_t> Png(int size, const std::function<engine::Color(float, float)>& colour) {
    engine::Texture2D texture(size, size, engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sampled at pixel centres, so u and v never reach exactly 0 or 1.
            texture.SetPixel(x, y, colour((static_cast<float>(x) + 0.5f) / static_cast<float>(size), (static_cast<float>(y) + 0.5f) / static_cast<float>(size)));
        }
    }
    return texture.EncodeToPNG();
}

} // namespace

std::vector<SyntheticDovinaFace::Strip> SyntheticDovinaFace::Brows() {
    std::vector<Strip> brows;
    for (const float side : {-1.0f, 1.0f}) {
        auto along = [side](float theta) { return BrowAlong(theta * side); };
        // Both brows run from the inner end outwards, so the left one goes towards negative theta.
        // The lower edge comes first, then the upper.
        brows.push_back(Band(side * kBrowInner, side * kBrowOuter, [&](float t) { return BrowCentre(along(t)) - BrowHalf(along(t)); },
                             [&](float t) { return BrowCentre(along(t)) + BrowHalf(along(t)); }));
    }
    return brows;
}

std::vector<SyntheticDovinaFace::Strip> SyntheticDovinaFace::Lips() {
    return {Band(-Body::kMouthTheta, Body::kMouthTheta, LipBottom, LipTop)};
}

std::vector<SyntheticDovinaFace::Strip> SyntheticDovinaFace::Lids() {
    std::vector<Strip> lids;
    for (const float side : {-1.0f, 1.0f}) {
        const float centre = side * Body::kEyeTheta;
        lids.push_back(Band(centre - 0.22f, centre + 0.22f,
                            [centre](float t) { return Body::kEyeS + 0.06f * std::sqrt(std::max(0.0f, 1.0f - ((t - centre) / 0.22f) * ((t - centre) / 0.22f))); },
                            [side](float t) {
                                const float a = BrowAlong(t * side);
                                // Stops 0.01 short of the brow's lower edge, and never rises above
                                // kBrowS less that gap.
                                return std::min(BrowCentre(a) - BrowHalf(a), Body::kBrowS) - 0.01f;
                            }));
    }
    return lids;
}

std::vector<std::uint8_t> SyntheticDovinaFace::SkinPng() {
    // A little warmth under the skin colour the avatar gives.
    const engine::Color white(0.98f, 0.93f, 0.89f, 1.0f);
    return Png(kSkinSize, [&](float u, float v) {
        // Tested before the lower half is filled with plain skin, because this block lies below v
        // = 0.5 and would otherwise be painted over.
        if (u >= Body::kMouthUvX0 && u <= Body::kMouthUvX1 && v >= Body::kMouthUvY0 && v <= Body::kMouthUvY1) {
            // The mouth's inside: teeth at the top, the tongue at the bottom.
            const float down = (Body::kMouthUvY1 - v) / (Body::kMouthUvY1 - Body::kMouthUvY0);
            if (down < 0.06f) return engine::Color(1.0f, 0.98f, 0.95f, 1.0f);
            if (down > 0.8f) return engine::Color(0.45f, 0.16f, 0.2f, 1.0f);
            return engine::Color(0.05f, 0.01f, 0.015f, 1.0f);
        }
        if (v < 0.5f) return white;
        const engine::Vector2 place = Body::HeadPlace({u, v});
        const float theta = place.x, s = place.y, side = std::abs(theta);
        // Each layer is mixed over the result of those before it, so the order counts: the dark
        // mouth line comes last to show on top of the lips.
        engine::Color c = white;
        // Lids' crease and a shade around the eyes.
        c = Mix(c, engine::Color(0.86f, 0.76f, 0.74f, 1), 0.7f * Gauss(s - (Body::kEyeS + 0.11f), 0.014f) * Gauss(side - Body::kEyeTheta, 0.1f));
        c = Mix(c, engine::Color(0.9f, 0.82f, 0.82f, 1), 0.5f * Gauss(side - Body::kEyeTheta, 0.2f) * Gauss(s - Body::kEyeS, 0.12f));
        // Nostrils.
        c = Mix(c, engine::Color(0.5f, 0.36f, 0.36f, 1), Gauss(side - 0.045f, 0.018f) * Gauss(s + 0.3f, 0.018f));
        // Brows.
        const float a = BrowAlong(theta);
        if (a > -0.1f && a < 1.1f) {
            // Distance from the brow's middle in half thicknesses: full colour up to 0.8, gone at
            // 1.15. BrowHalf stays at 0.016 or more, so the division holds.
            const float d = std::abs(s - BrowCentre(a)) / BrowHalf(a);
            const float ends = Smooth(-0.1f, 0.05f, a) * Smooth(1.1f, 0.95f, a);
            c = Mix(c, engine::Color(0.42f, 0.32f, 0.27f, 1), Smooth(1.15f, 0.8f, d) * ends);
        }
        // The lips, and the line between them.
        if (side < Body::kMouthTheta) {
            // Rises across the lower edge and falls across the upper one, leaving 1 between them;
            // the next line fades it out towards the corners.
            const float lips = Smooth(LipBottom(theta) - 0.012f, LipBottom(theta) + 0.008f, s) * (1.0f - Smooth(LipTop(theta) - 0.008f, LipTop(theta) + 0.012f, s));
            c = Mix(c, engine::Color(0.86f, 0.55f, 0.56f, 1), lips * Smooth(Body::kMouthTheta, Body::kMouthTheta * 0.8f, side));
        }
        c = Mix(c, engine::Color(0.36f, 0.18f, 0.2f, 1), Gauss(s - Body::MouthS(), 0.012f) * Smooth(Body::kMouthTheta * 1.05f, Body::kMouthTheta * 0.8f, side));
        return c;
    });
}

std::vector<std::uint8_t> SyntheticDovinaFace::EyePng(const engine::Color& iris) {
    return Png(128, [&](float u, float v) {
        const float r = std::hypot(u - 0.5f, v - 0.5f);
        // The highlight is tested first since it overlaps pupil and iris; the rest are rings from
        // the centre outwards, each relying on the smaller radii having returned.
        if (std::hypot(u - 0.44f, v - 0.56f) < 0.03f) return engine::Color(1, 1, 1, 1);
        if (r < 0.085f) return engine::Color(0.03f, 0.02f, 0.02f, 1);
        // The iris darkens outwards, to 45% of its colour at the rim.
        if (r < 0.2f) return Mix(iris, engine::Color(iris.r * 0.45f, iris.g * 0.45f, iris.b * 0.45f, 1), Smooth(0.1f, 0.2f, r));
        if (r < 0.215f) return engine::Color(0.15f, 0.12f, 0.1f, 1);
        return Mix(engine::Color(0.95f, 0.94f, 0.92f, 1), engine::Color(0.8f, 0.74f, 0.72f, 1), Smooth(0.3f, 0.45f, r));
    });
}

std::vector<std::uint8_t> SyntheticDovinaFace::BlusherPng(const engine::Color& blush) {
    return Png(256, [&](float u, float v) {
        // The head uses the upper half of the texture, so the rest stays white.
        if (v < 0.5f) return engine::Color(1, 1, 1, 1);
        const engine::Vector2 place = Body::HeadPlace({u, v});
        const float cheek = Gauss(std::abs(place.x) - Body::kCheekTheta, 0.16f) * Gauss(place.y - Body::kCheekS, 0.14f);
        return Mix(engine::Color(1, 1, 1, 1), blush, 0.65f * cheek);
    });
}

std::vector<std::uint8_t> SyntheticDovinaFace::EyeShadowPng(const engine::Color& shadow) {
    // One colour throughout; only alpha changes, from about 0.85 at v = 0 to about 0.35 halfway
    // and nearly 0 at the top.
    return Png(64, [&](float, float v) { return engine::Color(shadow.r, shadow.g, shadow.b, 0.85f * std::pow(1.0f - v, 1.3f)); });
}

} // namespace qv
