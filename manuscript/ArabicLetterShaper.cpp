/*
 * Replaces Arabic letters with the presentation forms that show how they join their neighbours.
 * Shape drops the vowel marks, then looks up each letter and adds an offset to its isolated form:
 * 1 for final, 2 for initial, 3 for medial. Lam followed by an alef becomes one ligature. The
 * output keeps the order of the input; nothing is reversed for display.
 */
#include "manuscript/ArabicLetterShaper.h"

#include "manuscript/Utf16Text.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qv {
namespace {

// Forms of one letter: isolated first, then final, initial and medial where the letter has them.
struct Letter {
    char16_t code;
    // Code of the isolated form; the other forms follow it directly.
    char16_t base;
    int forms; // 1 (no joining), 2 (joins on its right only) or 4 (joins both ways)
};

constexpr bool RightJoiningOnly(char16_t c) {
    switch (c) {
    case u'\u0622': case u'\u0623': case u'\u0624': case u'\u0625': case u'\u0627': case u'\u0629':
    case u'\u062F': case u'\u0630': case u'\u0631': case u'\u0632': case u'\u0648': case u'\u0649':
        return true;
    default: return false;
    }
}

// The basic letters have their forms laid out one after the other from U+FE80 in letter order.
constexpr std::array<Letter, 36> BasicLetters() {
    // The two ranges below hold 26 and 10 letters, which fill the array exactly. Another letter
    // needs a larger size.
    std::array<Letter, 36> out{};
    char16_t next = u'\uFE80';
    std::size_t i = 0;
    const auto add = [&](char16_t c) {
        const int forms = c == u'\u0621' ? 1 : RightJoiningOnly(c) ? 2 : 4;
        out[i++] = {c, next, forms};
        // Each letter moves the start on by its own number of forms: U+0621 takes U+FE80 alone,
        // U+0622 starts at U+FE81 and U+0623 at U+FE83. One wrong count would shift every later
        // letter.
        next = static_cast<char16_t>(next + forms);
    };
    for (char16_t c = u'\u0621'; c <= u'\u063A'; ++c) add(c);
    for (char16_t c = u'\u0641'; c <= u'\u064A'; ++c) add(c);
    return out;
}

constexpr auto kBasic = BasicLetters();
constexpr Letter kExtended[] = {
    {u'\u067E', u'\uFB56', 4}, {u'\u0686', u'\uFB7A', 4}, {u'\u0698', u'\uFB8A', 2},
    {u'\u06A9', u'\uFB8E', 4}, {u'\u06AF', u'\uFB92', 4}, {u'\u06CC', u'\uFBFC', 4},
};

constexpr char16_t kTatweel = u'\u0640';
constexpr char16_t kLam = u'\u0644';

std::optional<Letter> Find(char16_t c) {
    // Codes in this range without a table entry, such as the tatweel, give no letter, which is why
    // the joining tests check the tatweel themselves.
    if (c >= u'\u0621' && c <= u'\u064A') {
        for (const Letter& l : kBasic) {
            if (l.code == c) return l;
        }
        return std::nullopt;
    }
    for (const Letter& l : kExtended) {
        if (l.code == c) return l;
    }
    return std::nullopt;
}

bool IsVowelMark(char16_t c) { return (c >= u'\u064B' && c <= u'\u065F') || c == u'\u0670'; }

// A letter that the one after it can join onto.
bool JoinsForward(char16_t c) {
    if (c == kTatweel) return true;
    const auto l = Find(c);
    return l && l->forms == 4;
}

bool Joins(char16_t c) { return c == kTatweel || Find(c).has_value(); }

// The lam-alef ligature (isolated form) of an alef, or 0.
char16_t LamAlef(char16_t alef) {
    switch (alef) {
    case u'\u0622': return u'\uFEF5';
    case u'\u0623': return u'\uFEF7';
    case u'\u0625': return u'\uFEF9';
    case u'\u0627': return u'\uFEFB';
    default: return 0;
    }
}

} // namespace

std::u16string ArabicLetterShaper::Shape(std::u16string_view input) {
    std::u16string text;
    text.reserve(input.size());
    for (char16_t c : input) {
        // Marks go first, so that the neighbours looked at below are the letters that really join.
        if (!IsVowelMark(c)) text.push_back(c);
    }

    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const auto letter = Find(c);
        if (!letter) {
            out.push_back(c);
            continue;
        }
        // Looks at the input text, not at out, which already holds shaped codes that Find does not
        // know.
        const bool joinedBefore = i > 0 && JoinsForward(text[i - 1]);
        if (c == kLam && i + 1 < text.size()) {
            if (const char16_t ligature = LamAlef(text[i + 1])) {
                // The final form of each ligature directly follows its isolated form.
                out.push_back(static_cast<char16_t>(ligature + (joinedBefore ? 1 : 0)));
                // Skips the alef that the ligature has used up. The next letter still sees it as
                // its predecessor and, as an alef does not join forward, starts unjoined.
                ++i;
                continue;
            }
        }
        const bool joinedAfter = letter->forms == 4 && i + 1 < text.size() && Joins(text[i + 1]);
        int form = 0;
        if (letter->forms > 1) {
            // Beh, U+0628, has base U+FE8F, so between two joining letters it becomes U+FE92.
            // Letters with two forms never have joinedAfter set and so stay at offset 0 or 1.
            if (joinedBefore && joinedAfter) form = 3;
            else if (joinedBefore) form = 1;
            else if (joinedAfter) form = 2;
        }
        out.push_back(static_cast<char16_t>(letter->base + form));
    }
    return out;
}

std::string ArabicLetterShaper::Shape(std::string_view utf8) { return Utf16Text::ToUtf8(Shape(Utf16Text::FromUtf8(utf8))); }

} // namespace qv
