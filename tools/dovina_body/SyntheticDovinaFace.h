#pragma once
// The synthetic body's face as pictures in its texture's space: the skin texture the kit
// multiplies onto the skin colour (brows, lips, the mouth's line and inside, nostrils, lids), the
// eye's front view, the regions that the makeup layers are drawn through (brows, lips, eye lids)
// and a blusher that colours only the cheeks. The same bytes every time.
#include "engine/Color.h"
#include "engine/Vector2.h"

#include <cstdint>
#include <vector>

namespace qv {

class SyntheticDovinaFace {
public:
    // A band in texture space, from its first edge to its second, both as long.
    struct Strip {
        std::vector<engine::Vector2> first, second;
    };
    // Both brows; the lips; both lids up to under the brows.
    static std::vector<Strip> Brows();
    static std::vector<Strip> Lips();
    static std::vector<Strip> Lids();

    static constexpr int kSkinSize = 512;
    static std::vector<std::uint8_t> SkinPng();
    static std::vector<std::uint8_t> EyePng(const engine::Color& iris);
    // White (the multiply's nothing) but for the cheeks.
    static std::vector<std::uint8_t> BlusherPng(const engine::Color& blush);
    // The colour over the strip's first edge, fading out towards its second.
    static std::vector<std::uint8_t> EyeShadowPng(const engine::Color& shadow);
};

} // namespace qv
