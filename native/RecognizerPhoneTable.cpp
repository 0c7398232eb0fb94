/*
 * Finds a phone in a compile-time table by binary search and answers its alias as a view of static
 * text, which the caller may keep.
 */
#include "native/RecognizerPhoneTable.h"

#include <algorithm>
#include <array>
#include <utility>

namespace native {

std::string_view RecognizerPhoneTable::ToAlias(std::string_view phone) {
    // Sorted by the recogniser's phone.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 40> kTable = {{
        {"AA", "aa"}, {"AE", "a"},  {"AH", "uh"}, {"AO", "ao"}, {"AW", "au"}, {"AY", "ai"}, {"B", "b"},
        {"CH", "ch"}, {"D", "d"},   {"DH", "dh"}, {"EH", "e"},  {"ER", "@@"}, {"EY", "ei"}, {"F", "f"},
        {"G", "g"},   {"HH", "h"},  {"IH", "i"},  {"IY", "ii"}, {"JH", "jh"}, {"K", "k"},   {"L", "l"},
        {"M", "m"},   {"N", "n"},   {"NG", "nx"}, {"OW", "oo"}, {"OY", "oi"}, {"P", "p"},   {"R", "r"},
        {"S", "s"},   {"SH", "sh"}, {"SIL", "sil"}, {"T", "t"}, {"TH", "th"}, {"UH", "u"},  {"UW", "uu"},
        {"V", "v"},   {"W", "w"},   {"Y", "y"},   {"Z", "z"},   {"ZH", "zh"},
    }};
    // The binary search needs this order, so a row put in the wrong place stops the build instead
    // of making lookups miss.
    static_assert(std::is_sorted(kTable.begin(), kTable.end()));
    const auto it = std::lower_bound(kTable.begin(), kTable.end(), phone,
                                     [](const auto& entry, std::string_view p) { return entry.first < p; });
    // The search gives the first entry not below the phone, hence the equality check: "SPN" lands
    // on "T" and becomes "sil".
    return (it != kTable.end() && it->first == phone) ? it->second : "sil";
}

} // namespace native
