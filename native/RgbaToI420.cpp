#include "native/RgbaToI420.h"

namespace native {

void RgbaToI420(const std::uint8_t* firstRow, std::ptrdiff_t rowStep, int width, int height,
                std::uint8_t* const planes[3], const int strides[3]) {
    for (int y = 0; y + 1 < height; y += 2) {
        const std::uint8_t* top = firstRow + static_cast<std::ptrdiff_t>(y) * rowStep;
        const std::uint8_t* below = top + rowStep;
        std::uint8_t* y0 = planes[0] + static_cast<std::ptrdiff_t>(y) * strides[0];
        std::uint8_t* y1 = y0 + strides[0];
        std::uint8_t* u = planes[1] + static_cast<std::ptrdiff_t>(y / 2) * strides[1];
        std::uint8_t* v = planes[2] + static_cast<std::ptrdiff_t>(y / 2) * strides[2];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = top + x * 4;
            const std::uint8_t* q = below + x * 4;
            y0[x] = static_cast<std::uint8_t>(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
            y1[x] = static_cast<std::uint8_t>(((66 * q[0] + 129 * q[1] + 25 * q[2] + 128) >> 8) + 16);
        }
        for (int x = 0; x < width / 2; ++x) {
            const std::uint8_t* p = top + x * 8;
            const std::uint8_t* q = below + x * 8;
            const int r = p[0] + p[4] + q[0] + q[4];
            const int g = p[1] + p[5] + q[1] + q[5];
            const int b = p[2] + p[6] + q[2] + q[6];
            // Sums of four: the coefficients' 8 bits plus 2, rounded.
            u[x] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
            v[x] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
        }
    }
}

} // namespace native
