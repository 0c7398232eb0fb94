#include "native/RgbaToI420.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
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

// Random pictures of widths that do and do not fill whole vector steps: every value is the
// formula's, computed here pixel by pixel.
TEST(RgbaToI420, EveryWidthGivesTheFormulasValues) {
    std::mt19937 random(7);
    for (const int W : {2, 14, 16, 18, 46, 64, 1282}) {
        SCOPED_TRACE(W);
        constexpr int H = 6;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(W) * H * 4);
        for (std::uint8_t& b : rgba) b = static_cast<std::uint8_t>(random());
        const int strides[3] = {W + 3, W / 2 + 5, W / 2 + 1};
        std::vector<std::uint8_t> y(static_cast<std::size_t>(strides[0]) * H), u(static_cast<std::size_t>(strides[1]) * H / 2),
            v(static_cast<std::size_t>(strides[2]) * H / 2);
        std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        native::RgbaToI420(rgba.data() + (H - 1) * W * 4, -W * 4, W, H, planes, strides);
        // Picture row r is stored row H - 1 - r.
        const auto at = [&](int x, int r, int c) { return int(rgba[static_cast<std::size_t>(((H - 1 - r) * W + x) * 4 + c)]); };
        int wrong = 0;
        for (int r = 0; r < H; ++r) {
            for (int x = 0; x < W; ++x) {
                const int expected = ((66 * at(x, r, 0) + 129 * at(x, r, 1) + 25 * at(x, r, 2) + 128) >> 8) + 16;
                wrong += y[static_cast<std::size_t>(r * strides[0] + x)] != expected;
            }
        }
        for (int r = 0; r < H / 2; ++r) {
            for (int x = 0; x < W / 2; ++x) {
                int sum[3] = {};
                for (int c = 0; c < 3; ++c) sum[c] = at(2 * x, 2 * r, c) + at(2 * x + 1, 2 * r, c) + at(2 * x, 2 * r + 1, c) + at(2 * x + 1, 2 * r + 1, c);
                const int eu = ((-38 * sum[0] - 74 * sum[1] + 112 * sum[2] + 512) >> 10) + 128;
                const int ev = ((112 * sum[0] - 94 * sum[1] - 18 * sum[2] + 512) >> 10) + 128;
                wrong += u[static_cast<std::size_t>(r * strides[1] + x)] != eu;
                wrong += v[static_cast<std::size_t>(r * strides[2] + x)] != ev;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
