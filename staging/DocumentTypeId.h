#pragma once
// Type ids (camera types, filters) as documents and the page write them: an integer, or a number
// that is truncated toward zero. Anything that does not fit an int (1e300, -1e300, NaN, 2^40) is
// no id at all, so it can never alias a real one or reach a conversion that is undefined.
#include "engine/Json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace qv {

inline std::optional<int> DocumentTypeId(const engine::Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (!std::in_range<int>(u)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (!std::in_range<int>(i)) return std::nullopt;
        return static_cast<int>(i);
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // Both bounds are exact doubles; NaN fails either comparison.
        if (!(d >= static_cast<double>(std::numeric_limits<int>::min()) &&
              d <= static_cast<double>(std::numeric_limits<int>::max()))) {
            return std::nullopt;
        }
        return static_cast<int>(d);
    }
    return std::nullopt;
}

} // namespace qv
