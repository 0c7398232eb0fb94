#pragma once
// UTF-8 and UTF-16 text, and the white space of text measured in UTF-16 code units.
#include <string>
#include <string_view>

namespace qv {

class Utf16Text {
public:
    // Invalid bytes become U+FFFD.
    static std::u16string FromUtf8(std::string_view utf8);
    // A lone surrogate becomes U+FFFD.
    static std::string ToUtf8(std::u16string_view text);
    static bool IsWhiteSpace(char16_t c);
    static std::u16string Trim(std::u16string_view text);
};

} // namespace qv
