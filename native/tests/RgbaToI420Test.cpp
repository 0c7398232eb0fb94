#include "native/RgbaToI420.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A 4x4 picture stored bottom first: each 2x2 block one colour; the top-left block of the
// picture (the last two stored rows) gives the first U and V.
TEST(RgbaToI420, ColoursGiveTheirStudioRangeValuesAndRowsTurnOver) {
    struct Case {
        std::array<std::uint8_t, 3> rgb;
        int y, u, v;
    };
    const Case cases[] = {
        {{0, 0, 0}, 16, 128, 128},
        {{255, 255, 255}, 235, 128, 128},
        {{255, 0, 0}, 82, 90, 240},
        {{0, 255, 0}, 144, 54, 34},
        {{0, 0, 255}, 41, 240, 110},
    };
    for (const Case& c : cases) {
        constexpr int W = 4, H = 4;
        std::vector<std::uint8_t> rgba(W * H * 4, 0);
        // Stored rows 2 and 3 are the picture's rows 1 and 0: the top half gets the colour.
        for (int row = 2; row < 4; ++row) {
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = &rgba[(row * W + x) * 4];
                p[0] = c.rgb[0], p[1] = c.rgb[1], p[2] = c.rgb[2], p[3] = 255;
            }
        }
        std::vector<std::uint8_t> y(W * H), u(W * H / 4), v(W * H / 4);
        std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        const int strides[3] = {W, W / 2, W / 2};
        native::RgbaToI420(rgba.data() + (H - 1) * W * 4, -W * 4, W, H, planes, strides);
        EXPECT_NEAR(y[0], c.y, 1) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_NEAR(u[0], c.u, 1);
        EXPECT_NEAR(v[0], c.v, 1);
        // The bottom half stays black.
        EXPECT_EQ(y[W * 3], 16);
        EXPECT_EQ(u[W / 2 + 1], 128);
        EXPECT_EQ(v[W / 2 + 1], 128);
    }
}

} // namespace
