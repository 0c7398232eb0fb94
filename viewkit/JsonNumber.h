#pragma once
// Numbers from the page, checked against the target type before any conversion.
#include "engine/Json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace viewkit {

// An integer of type T: a JSON integer in T's range, or a float without fraction in T's range.
template <class T>
std::optional<T> IntegerOf(const engine::Json& v)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (!std::in_range<T>(u)) return std::nullopt;
        return static_cast<T>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (!std::in_range<T>(i)) return std::nullopt;
        return static_cast<T>(i);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // [lo, hi) with both ends exact doubles: lo is 0 or -2^n, hi is 2^m.
        const double lo = static_cast<double>(std::numeric_limits<T>::min());
        const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
        if (!std::isfinite(d) || d < lo || d >= hi || std::trunc(d) != d) return std::nullopt;
        return static_cast<T>(d);
    }
    return std::nullopt;
}

// A floating value of type T: a finite JSON number that T can hold.
template <class T>
std::optional<T> FloatOf(const engine::Json& v)
{
    static_assert(std::is_floating_point_v<T>);
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(d);
}

} // namespace viewkit
