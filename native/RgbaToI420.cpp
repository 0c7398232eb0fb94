#include "native/RgbaToI420.h"

#include <immintrin.h>

namespace native {

namespace {

int LumaOf(const std::uint8_t* p) { return ((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16; }

// Columns [from, width) of one row pair, pixel by pixel.
void PairTail(const std::uint8_t* top, const std::uint8_t* below, int from, int width, std::uint8_t* y0, std::uint8_t* y1,
              std::uint8_t* u, std::uint8_t* v) {
    for (int x = from; x < width; ++x) {
        y0[x] = static_cast<std::uint8_t>(LumaOf(top + x * 4));
        y1[x] = static_cast<std::uint8_t>(LumaOf(below + x * 4));
    }
    for (int x = from / 2; x < width / 2; ++x) {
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

// The same sums in 16- and 32-bit lanes, 16 pixels of a row pair at a time, so every value matches
// the pixel-by-pixel loop exactly.
__attribute__((target("avx2"))) __m256i Coefficients(short r, short g, short b) {
    return _mm256_setr_epi16(r, g, b, 0, r, g, b, 0, r, g, b, 0, r, g, b, 0);
}

// Y of 8 pixels as 32-bit lanes in order: madd weighs two colours of a pixel, hadd adds the pairs.
__attribute__((target("avx2"))) __m256i Luma8(__m256i pixels, __m256i zero, __m256i coefficients) {
    const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi8(pixels, zero), coefficients);
    const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi8(pixels, zero), coefficients);
    const __m256i sum = _mm256_hadd_epi32(low, high);
    return _mm256_add_epi32(_mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(128)), 8), _mm256_set1_epi32(16));
}

// 16 pixels' Y, stored as bytes.
__attribute__((target("avx2"))) void StoreLuma16(const std::uint8_t* row, std::uint8_t* out, __m256i zero, __m256i coefficients) {
    const __m256i a = Luma8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), zero, coefficients);
    const __m256i b = Luma8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 32)), zero, coefficients);
    // packus works within 128-bit halves: put the four quarters back in order.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// 8 chroma samples (one per 2x2 block of 16 pixels in two rows), stored as bytes.
__attribute__((target("avx2"))) void StoreChroma8(__m256i lowA, __m256i highA, __m256i lowB, __m256i highB, __m256i coefficients,
                                                   std::uint8_t* out) {
    const __m256i a = _mm256_hadd_epi32(_mm256_madd_epi16(lowA, coefficients), _mm256_madd_epi16(highA, coefficients));
    const __m256i b = _mm256_hadd_epi32(_mm256_madd_epi16(lowB, coefficients), _mm256_madd_epi16(highB, coefficients));
    // Blocks 0 1 4 5 | 2 3 6 7 after the second pairwise sum.
    __m256i sums = _mm256_hadd_epi32(a, b);
    sums = _mm256_permutevar8x32_epi32(sums, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const __m256i values =
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(512)), 10), _mm256_set1_epi32(128));
    const __m256i words = _mm256_packus_epi32(values, values);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m128i both = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), both);
}

// Columns [0, the last multiple of 16) of a row pair; answers where the rest starts.
__attribute__((target("avx2"))) int PairAvx2(const std::uint8_t* top, const std::uint8_t* below, int width, std::uint8_t* y0,
                                             std::uint8_t* y1, std::uint8_t* u, std::uint8_t* v) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i luma = Coefficients(66, 129, 25);
    const __m256i blue = Coefficients(-38, -74, 112);
    const __m256i red = Coefficients(112, -94, -18);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        StoreLuma16(top + x * 4, y0 + x, zero, luma);
        StoreLuma16(below + x * 4, y1 + x, zero, luma);
        // Both rows added in 16-bit lanes; each madd then hadd sums a pixel's weighted colours,
        // the second hadd (in StoreChroma8) the two pixels of a block.
        const __m256i ta = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x * 4));
        const __m256i tb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x * 4 + 32));
        const __m256i ba = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x * 4));
        const __m256i bb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x * 4 + 32));
        const __m256i lowA = _mm256_add_epi16(_mm256_unpacklo_epi8(ta, zero), _mm256_unpacklo_epi8(ba, zero));
        const __m256i highA = _mm256_add_epi16(_mm256_unpackhi_epi8(ta, zero), _mm256_unpackhi_epi8(ba, zero));
        const __m256i lowB = _mm256_add_epi16(_mm256_unpacklo_epi8(tb, zero), _mm256_unpacklo_epi8(bb, zero));
        const __m256i highB = _mm256_add_epi16(_mm256_unpackhi_epi8(tb, zero), _mm256_unpackhi_epi8(bb, zero));
        StoreChroma8(lowA, highA, lowB, highB, blue, u + x / 2);
        StoreChroma8(lowA, highA, lowB, highB, red, v + x / 2);
    }
    return x;
}

} // namespace

void RgbaToI420(const std::uint8_t* firstRow, std::ptrdiff_t rowStep, int width, int height,
                std::uint8_t* const planes[3], const int strides[3]) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    for (int y = 0; y + 1 < height; y += 2) {
        const std::uint8_t* top = firstRow + static_cast<std::ptrdiff_t>(y) * rowStep;
        const std::uint8_t* below = top + rowStep;
        std::uint8_t* y0 = planes[0] + static_cast<std::ptrdiff_t>(y) * strides[0];
        std::uint8_t* y1 = y0 + strides[0];
        std::uint8_t* u = planes[1] + static_cast<std::ptrdiff_t>(y / 2) * strides[1];
        std::uint8_t* v = planes[2] + static_cast<std::ptrdiff_t>(y / 2) * strides[2];
        const int done = avx2 ? PairAvx2(top, below, width, y0, y1, u, v) : 0;
        PairTail(top, below, done, width, y0, y1, u, v);
    }
}

} // namespace native
