#pragma once
// Allocation-light ASCII case conversion and ordinal tests for bone and blend-shape names. Only the
// ASCII letters change case; every other byte (UTF-8 sequences included) passes through as it is,
// and strings of any length are handled whole.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class StringUtils {
public:
    static const std::array<char, 256>& TO_LOWERCASE();
    static const std::array<char, 256>& TO_UPPERCASE();

    static char ToLower(char c) { return TO_LOWERCASE()[static_cast<std::uint8_t>(c)]; }
    static char ToUpper(char c) { return TO_UPPERCASE()[static_cast<std::uint8_t>(c)]; }

    static std::string ToLowerFast(std::string_view str);
    static std::string ToUpperFast(std::string_view str);
    // Ordinal, case-sensitive; false when chars is empty or longer than str.
    static bool FastContains(std::string_view str, std::string_view chars);
    static bool FastEndsWith(std::string_view str, std::string_view chars);
    static bool FastStartsWith(std::string_view str, std::string_view chars);
};

} // namespace qv
