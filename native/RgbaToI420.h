#pragma once
// RGBA pixels to planar 4:2:0 YUV, BT.601 limited range as the H.264 stream declares it: each 2x2
// block shares the mean of its colours. AVX2 where the processor has it, with the same sums as the
// pixel-by-pixel loop; the generic scaler took several times as long for this one conversion.
#include <cstddef>
#include <cstdint>

namespace native {

// The picture's first row starts at firstRow and each next one rowStep bytes further (negative
// for pictures stored bottom first). width and height are even; planes and strides of Y, U, V.
void RgbaToI420(const std::uint8_t* firstRow, std::ptrdiff_t rowStep, int width, int height,
                std::uint8_t* const planes[3], const int strides[3]);

} // namespace native
