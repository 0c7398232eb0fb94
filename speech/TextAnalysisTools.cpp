/*
 * Estimates how many seconds a text takes to speak by counting syllables from spelling alone. The
 * text is lowered, split at white space, digit words are spelled out, and vowel groups are counted
 * in each word; a floor based on the text length applies when that count comes out low. The
 * character helpers judge one UTF-16 unit at a time and share a locale that is created on first
 * use and then kept.
 */
#include "speech/TextAnalysisTools.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <locale.h>

namespace qv {
namespace {

// Unicode classes from the C.UTF-8 locale, whatever the program's own locale is; plain ASCII
// rules where that locale is missing.
locale_t UnicodeLocale() {
    // A function-local static, so creation happens once even with several threads; a failed
    // newlocale leaves it null, which callers test before use.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Half of a surrogate pair is no character by itself, so the helpers refuse to classify or convert
// it.
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

const std::array<const char16_t*, 20> kUnits = {
    u"zero",    u"one",     u"two",       u"three",    u"four",     u"five",    u"six",
    u"seven",   u"eight",   u"nine",      u"ten",      u"eleven",   u"twelve",  u"thirteen",
    u"fourteen", u"fifteen", u"sixteen",  u"seventeen", u"eighteen", u"nineteen"};
// Indexed by the tens digit. The first two entries are never read, because Words takes numbers
// below 20 from kUnits.
const std::array<const char16_t*, 10> kTens = {u"",      u"",      u"twenty",  u"thirty", u"forty",
                                               u"fifty", u"sixty", u"seventy", u"eighty", u"ninety"};

// The magnitude is unsigned so that the most negative number has words too.
std::u16string Words(std::uint64_t n) {
    if (n == 0) return kUnits[0];
    std::u16string words;
    struct Scale {
        std::uint64_t unit;
        const char16_t* name;
    };
    // Scales must run from largest to smallest, as each step leaves only the remainder for the
    // next. 1234 gives "one thousand two hundred and thirty-four". A count above 999 is spelled by
    // the recursion, which is how values beyond a thousand billion still get words.
    for (const Scale& scale : {Scale{1000000000ull, u" billion "}, Scale{1000000ull, u" million "},
                               Scale{1000ull, u" thousand "}, Scale{100ull, u" hundred "}}) {
        if (n / scale.unit > 0) {
            words += Words(n / scale.unit) + scale.name;
            n %= scale.unit;
        }
    }
    // Round numbers end here and keep the trailing space of their scale name: 2000 gives "two
    // thousand ".
    if (n == 0) return words;
    if (!words.empty()) words += u"and ";
    if (n < 20) {
        words += kUnits[n];
    } else {
        words += kTens[n / 10];
        if (n % 10 > 0) words += std::u16string(u"-") + kUnits[n % 10];
    }
    return words;
}

bool EndsWith(std::u16string_view text, std::u16string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

bool TextAnalysisTools::IsWhiteSpace(char16_t c) {
    if (IsSurrogate(c)) return false;
    // Unicode white space that the C library leaves out: NEL and the no-break spaces.
    if (c == 0x85 || c == 0xA0 || c == 0x2007 || c == 0x202F) return true;
    if (locale_t locale = UnicodeLocale()) return iswspace_l(static_cast<wint_t>(c), locale) != 0;
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

bool TextAnalysisTools::IsLetterOrDigit(char16_t c) {
    if (IsSurrogate(c)) return false;
    if (locale_t locale = UnicodeLocale()) return iswalnum_l(static_cast<wint_t>(c), locale) != 0;
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

char16_t TextAnalysisTools::ToLowerInvariant(char16_t c) {
    if (IsSurrogate(c)) return c;
    if (locale_t locale = UnicodeLocale()) {
        const wint_t lower = towlower_l(static_cast<wint_t>(c), locale);
        // A result outside 16 bits would not fit one unit, so the character is kept; the text's
        // length therefore never changes.
        return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
    }
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

char16_t TextAnalysisTools::ToUpperInvariant(char16_t c) {
    if (IsSurrogate(c)) return c;
    if (locale_t locale = UnicodeLocale()) {
        const wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
        return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
    }
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

float TextAnalysisTools::EstimateTextLength(std::u16string_view text, std::int32_t syllablesPerMinute) {
    std::u16string lower(text);
    // The vowel test in CountSyllablesInWord knows lower-case letters only, so capitals must be
    // lowered before counting.
    for (char16_t& c : lower) c = ToLowerInvariant(c);
    // The rate is turned into syllables per second: 29 syllables at 180 per minute give 30 / 3 =
    // 10 seconds. The added one keeps the estimate above zero for empty text, given a positive
    // rate.
    return static_cast<float>(CountSyllables(lower) + 1) / (static_cast<float>(syllablesPerMinute) / 60.0f);
}

std::int32_t TextAnalysisTools::CountSyllables(std::u16string_view text) {
    std::int64_t count = 0;
    for (const std::u16string& word : NextWord(text)) count += CountSyllablesInWord(word);
    // With a quarter syllable per UTF-16 unit, a text of 40 units counts as at least 10, whatever
    // its words add up to.
    const std::int64_t floor = minimumSyllables(text);
    return static_cast<std::int32_t>(std::max(count, floor));
}

std::vector<std::u16string> TextAnalysisTools::NextWord(std::u16string_view text) {
    std::vector<std::u16string> words;
    std::u16string builder;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsWhiteSpace(c)) {
            // Consecutive spaces push empty words. They add nothing to the syllable count, but a
            // caller that wants real words has to skip them.
            words.push_back(std::move(builder));
            builder.clear();
        } else if (IsLetterOrDigit(c) || isPausingPunctuation(c)) {
            builder += c;
        }
        // Flushes the last word at the end of the text; after a trailing space this is an empty
        // one.
        if (i + 1 == text.size()) {
            words.push_back(std::move(builder));
            builder.clear();
        }
    }
    return words;
}

std::int32_t TextAnalysisTools::CountSyllablesInWord(std::u16string_view input) {
    const std::u16string word = numberToWords(input);
    std::int32_t count = 0;
    bool inVowels = false;
    for (char16_t c : word) {
        // Pausing punctuation counts as a syllable, standing for the time the pause takes.
        if (isPausingPunctuation(c)) ++count;
        if (c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u' || c == u'y') {
            // Only the first vowel of a run counts, so "rain" has one syllable.
            if (!inVowels) ++count;
            inVowels = true;
        } else {
            inVowels = false;
        }
    }
    // A final "es" or "e" is taken as silent: "makes" has two vowel groups and counts 1.
    // Spelled-out numbers follow the same rule, so "12" becomes "twelve" and also counts 1.
    if (word.size() > 2 && EndsWith(word, u"es")) return count - 1;
    if (word.size() >= 2 && EndsWith(word, u"e")) return count - 1;
    return count;
}

std::u16string TextAnalysisTools::numberToWords(std::u16string_view word) {
    // An optional sign and ASCII digits that fit 64 bits signed; nothing else is a number.
    std::size_t i = 0;
    bool negative = false;
    if (!word.empty() && (word[0] == u'-' || word[0] == u'+')) {
        negative = word[0] == u'-';
        i = 1;
    }
    if (i == word.size()) return std::u16string(word);
    std::uint64_t magnitude = 0;
    // The negative range reaches one further than the positive one, as in a signed 64-bit integer.
    const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (; i < word.size(); ++i) {
        const char16_t c = word[i];
        if (c < u'0' || c > u'9') return std::u16string(word);
        const std::uint64_t digit = c - u'0';
        // Tested before multiplying, so the magnitude can never pass the limit or wrap; a longer
        // number is returned unchanged as text.
        if (magnitude > (limit - digit) / 10) return std::u16string(word);
        magnitude = magnitude * 10 + digit;
    }
    // Comes before the sign is used, so "-0" reads as "zero".
    if (magnitude == 0) return kUnits[0];
    return negative ? u"minus " + Words(magnitude) : Words(magnitude);
}

std::int32_t TextAnalysisTools::CountWords(std::u16string_view input) {
    std::int32_t count = 0;
    // Writing the bound as i + 1 avoids the wrap that size() - 1 would have on empty input.
    for (std::size_t i = 0; i + 1 < input.size(); ++i) {
        const char16_t next = input[i + 1];
        const bool punctuation = !IsSurrogate(next) && UnicodeLocale() && iswpunct_l(static_cast<wint_t>(next), UnicodeLocale());
        // A word is counted where white space meets its first character, so several spaces in a
        // row count once. "one two three" has two such places, and the first word is added at the
        // end.
        if (IsWhiteSpace(input[i]) && (IsLetterOrDigit(next) || punctuation)) ++count;
    }
    return input.size() > 2 ? count + 1 : count;
}

std::int32_t TextAnalysisTools::minimumSyllables(std::u16string_view text) {
    return static_cast<std::int32_t>(static_cast<double>(text.size()) * 0.25);
}

} // namespace qv
