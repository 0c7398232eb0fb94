#include "host/helpers/FractionalNumber.h"

#include <cmath>
#include <limits>

namespace qv {

namespace {

// Truncation toward zero that saturates instead of being undefined out of range; NaN gives 0.
int32_t Truncate(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

FractionalNumber::FractionalNumber(float input, int precision)
    : OriginalValue(input),
      Numerator(Truncate(input)),
      // Single precision throughout, so 0.29 gives 29 and not 28.
      Denominator(Truncate((input - static_cast<float>(Numerator)) * static_cast<float>(precision))) {}

std::array<uint8_t, 8> FractionalNumber::GetChecksum() const {
    std::array<uint8_t, 8> out{};
    auto put = [&](size_t at, int32_t v) {
        auto u = static_cast<uint32_t>(v);
        for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
    };
    put(0, Numerator);
    put(4, Denominator);
    return out;
}

} // namespace qv
