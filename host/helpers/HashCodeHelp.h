#pragma once
// A string hash that is the same in every run and every version: cached voice files are named
// after it, so it must never change.
#include <cstdint>
#include <string_view>

namespace qv {

class HashCodeHelp {
public:
    // Over the text's UTF-16 code units (ill-formed UTF-8 counts as U+FFFD per bad sequence).
    static int32_t GetDeterministicHashCode(std::string_view utf8);
    static int32_t GetDeterministicHashCode(std::u16string_view units);
};

} // namespace qv
