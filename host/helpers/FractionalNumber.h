#pragma once
// A float split into its whole part and its first decimals, for checksums that must not depend on
// float formatting.
#include <array>
#include <cstdint>

namespace qv {

class FractionalNumber {
public:
    FractionalNumber(float input, int precision);

    float OriginalValue;
    // The input truncated toward zero.
    int32_t Numerator;
    // The fractional part times the precision, truncated toward zero (negative for negative input).
    int32_t Denominator;

    // Numerator then Denominator, each 32-bit little-endian.
    std::array<uint8_t, 8> GetChecksum() const;
};

} // namespace qv
