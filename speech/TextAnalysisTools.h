#pragma once
// How long a text takes to say, without a voice: syllables counted by vowel groups (pause marks
// count as one, numbers are spelled out in English first) over a speaking rate. Texts are UTF-16
// and lengths count code units.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TextAnalysisTools {
public:
    // Seconds: (syllables of the lower-cased text + 1) / (syllablesPerMinute / 60).
    static float EstimateTextLength(std::u16string_view text, std::int32_t syllablesPerMinute);
    // The words' syllables, but never fewer than a quarter of the length.
    static std::int32_t CountSyllables(std::u16string_view text);
    // Split at white space; only letters, digits and pause marks stay. Runs of white space and a
    // white space at the end give empty words.
    static std::vector<std::u16string> NextWord(std::u16string_view text);
    static std::int32_t CountSyllablesInWord(std::u16string_view word);
    // A decimal 64-bit integer as English words; any other word unchanged.
    static std::u16string numberToWords(std::u16string_view word);
    static bool isPausingPunctuation(char16_t c) { return c == u'.' || c == u',' || c == u'!' || c == u'?'; }

    static std::int32_t CountWords(std::u16string_view input);
    static std::int32_t minimumSyllables(std::u16string_view text);

    static bool IsWhiteSpace(char16_t c);
    static bool IsLetterOrDigit(char16_t c);
    static char16_t ToLowerInvariant(char16_t c);
    static char16_t ToUpperInvariant(char16_t c);
};

} // namespace qv
