#pragma once
// Turns Arabic letters into their joined presentation forms (isolated, final, initial, medial,
// and the lam-alef ligatures) and drops the vowel marks, so text shows joined where it is drawn
// one code point at a time. Logical order is kept; other text passes unchanged.
#include <string>
#include <string_view>

namespace qv {

class ArabicLetterShaper {
public:
    static std::u16string Shape(std::u16string_view text);
    static std::string Shape(std::string_view utf8);
};

} // namespace qv
