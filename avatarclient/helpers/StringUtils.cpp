/*
 * Changes case through 256-entry lookup tables, one entry per byte value, and wraps the standard
 * string searches in a guard of their own. The tables are function-local statics, built on the
 * first call and shared from then on.
 */
#include "avatarclient/helpers/StringUtils.h"

namespace qv {

namespace {

std::array<char, 256> MakeTable(char from, char to, int shift) {
    std::array<char, 256> table{};
    // Identity first, so bytes outside the range map to themselves; the second pass shifts only
    // the range, as in 'A' (65) + 32 = 'a' (97).
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c);
    for (int c = from; c <= to; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c + shift);
    return table;
}

std::string MapAll(std::string_view str, const std::array<char, 256>& table) {
    std::string out(str);
    // Without the unsigned cast, bytes from 0x80 up would be negative indexes where char is
    // signed.
    for (char& c : out) c = table[static_cast<std::uint8_t>(c)];
    return out;
}

} // namespace

const std::array<char, 256>& StringUtils::TO_LOWERCASE() {
    static const auto table = MakeTable('A', 'Z', 'a' - 'A');
    return table;
}

const std::array<char, 256>& StringUtils::TO_UPPERCASE() {
    static const auto table = MakeTable('a', 'z', 'A' - 'a');
    return table;
}

std::string StringUtils::ToLowerFast(std::string_view str) { return MapAll(str, TO_LOWERCASE()); }
std::string StringUtils::ToUpperFast(std::string_view str) { return MapAll(str, TO_UPPERCASE()); }

bool StringUtils::FastContains(std::string_view str, std::string_view chars) {
    // The standard searches find an empty needle in every string; this test turns that case into
    // false.
    if (chars.empty() || chars.size() > str.size()) return false;
    return str.find(chars) != std::string_view::npos;
}

bool StringUtils::FastEndsWith(std::string_view str, std::string_view chars) {
    if (chars.empty() || chars.size() > str.size()) return false;
    return str.ends_with(chars);
}

bool StringUtils::FastStartsWith(std::string_view str, std::string_view chars) {
    if (chars.empty() || chars.size() > str.size()) return false;
    return str.starts_with(chars);
}

} // namespace qv
