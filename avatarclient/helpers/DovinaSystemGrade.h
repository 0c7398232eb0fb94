/*
 * A device grade as a number that rises with quality, and its name as text.
 */
#pragma once
#include <cstdint>
#include <string_view>

namespace qv {

enum class DovinaSystemGrade : std::int32_t { Unknown = 0, F = 1, C = 2, B = 3, A = 4, S = 5 };

constexpr std::string_view DovinaSystemGradeName(DovinaSystemGrade grade) {
    // Indexed by the enum's number, so both must keep the same order; a value outside 0 to 5 gives
    // an empty name.
    constexpr std::string_view names[] = {"Unknown", "F", "C", "B", "A", "S"};
    const auto index = static_cast<int>(grade);
    return index >= 0 && index <= 5 ? names[index] : std::string_view{};
}

} // namespace qv
