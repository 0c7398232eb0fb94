#pragma once
// Text helpers. Texts are UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Regex;
}

namespace qv {

class StringHelp {
public:
    // Keeps ASCII letters, ASCII digits and '-'; nullopt for an empty text. A text of nothing else
    // gives the empty text.
    static std::optional<std::string> CleanFileName(std::string_view text);

    // A GUID in one of the usual text forms: 32 hex digits, 8-4-4-4-12, either in {} or (), or
    // {0x........,0x....,0x....,{0x..,...}}. Case and surrounding white space do not matter.
    static bool IsGuid(std::string_view text);

    // For every match of the use pattern, then of the declaration pattern (all found in the
    // unchanged source), every occurrence of the match's text is replaced by that text with the
    // replacement inserted after its first character (use) or its fourth character (declaration).
    // A match shorter than its insertion point throws std::out_of_range.
    static std::string InsertIntoStringWithPattern(std::string_view source, std::string_view replacement,
                                                   const engine::Regex& declarationPattern,
                                                   const engine::Regex& usePattern);

    // malloc'ed copy with a terminating zero; release it with std::free after the native call.
    static char* AllocUTF8String(std::string_view text);

    // Runs of characters other than the separator; empty lines do not count.
    static int CountLines(std::string_view text, char separator);
    // The part before the first decimal digit 0-9; the whole text when it has none.
    static std::string StripDigits(std::string_view text);
    // First character in upper case (full Unicode case mapping where the C.UTF-8 locale exists).
    static std::string UppercaseFirst(std::string_view text);
};

} // namespace qv
