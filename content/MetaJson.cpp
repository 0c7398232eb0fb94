/*
 * Reads single values out of metadata JSON without trusting their type. The lookups pass through
 * Has, so a missing key, a null and a container that is not an object look alike; numbers and
 * texts then fall back to 0 or empty, while Required throws. The vector readers combine both: the
 * object must exist, but its components may be absent.
 */
#include "content/MetaJson.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace qv::meta_json {

bool Has(const engine::Json& object, std::string_view key) {
    // The order matters: the key is looked up by index only once it is known to exist.
    return object.is_object() && object.contains(key) && !object[std::string(key)].is_null();
}

float Float(const engine::Json& object, std::string_view key) {
    if (!Has(object, key)) return 0.0f;
    const engine::Json& v = object[std::string(key)];
    if (v.is_number()) {
        // A double beyond float's range does not convert (undefined); it reads as 0.
        const double d = v.get<double>();
        // The range is tested on the double, before the cast: 1e300 gives 0 instead of an
        // undefined conversion.
        return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()) ? static_cast<float>(d) : 0.0f;
    }
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        char* end = nullptr;
        const float f = std::strtof(s.c_str(), &end);
        // Leading digits are enough, so "1.5x" reads as 1.5. Text without a number leaves `end` at
        // the start and gives 0, as does one that overflows to infinity.
        return end && end != s.c_str() && std::isfinite(f) ? f : 0.0f;
    }
    return 0.0f;
}

namespace {
// Out of range (or not a number at all) reads as 0, as a missing number does: converting such a
// value to int is undefined.
int Bounded(double value) {
    if (!std::isfinite(value)) return 0;
    // Cutting the fraction first lets 2147483647.5 pass as 2147483647; -3.9 becomes -3.
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(std::numeric_limits<int>::min()) || whole > static_cast<double>(std::numeric_limits<int>::max())) return 0;
    return static_cast<int>(whole);
}
} // namespace

int Int(const engine::Json& object, std::string_view key) {
    if (!Has(object, key)) return 0;
    const engine::Json& v = object[std::string(key)];
    if (v.is_number_integer()) {
        // Unsigned values are compared as unsigned, because one above the signed 64-bit range
        // would turn negative if read as int64 first.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(u);
        }
        const auto i = v.get<std::int64_t>();
        return i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max() ? 0 : static_cast<int>(i);
    }
    if (v.is_number()) return Bounded(v.get<double>());
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // turn a good number into 0.
        errno = 0;
        const long long parsed = std::strtoll(s.c_str(), &end, 10);
        if (end == s.c_str() || errno == ERANGE) return 0;
        // Parsing stops at the first character that is not a digit: "12.7" gives 12, and "1e3"
        // gives 1 here although Float reads it as 1000.
        return parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max() ? 0 : static_cast<int>(parsed);
    }
    return 0;
}

std::string Text(const engine::Json& object, std::string_view key) {
    if (!Has(object, key)) return {};
    const engine::Json& v = object[std::string(key)];
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// The result refers into `object` and is valid only as long as that JSON lives unchanged.
const engine::Json& Required(const engine::Json& object, std::string_view key, std::string_view what) {
    if (!Has(object, key) || !object[std::string(key)].is_object()) {
        throw ContentRecordError(std::string(what) + " lacks \"" + std::string(key) + "\"");
    }
    return object[std::string(key)];
}

engine::Vector3 Vector3(const engine::Json& object, std::string_view key, std::string_view what) {
    const engine::Json& v = Required(object, key, what);
    return {Float(v, "x"), Float(v, "y"), Float(v, "z")};
}

engine::Vector2 Vector2(const engine::Json& object, std::string_view key, std::string_view what) {
    const engine::Json& v = Required(object, key, what);
    return {Float(v, "x"), Float(v, "y")};
}

std::optional<bool> Boolean(const engine::Json& object, std::string_view key) {
    if (!Has(object, key)) return std::nullopt;
    const engine::Json& v = object[std::string(key)];
    if (v.is_boolean()) return v.get<bool>();
    if (!v.is_string()) return std::nullopt;
    std::string s = v.get<std::string>();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

} // namespace qv::meta_json
