/*
 * Removes slash commands from a text by splitting it into words, blanking the matching ones and
 * joining the rest. Command names must match exactly, including case. ParseNumber decides whether
 * the word after a numbered command belongs to it.
 */
#include "staging/SlashCommandCleaner.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

constexpr std::array<std::string_view, 7> FILTERS = {"/normal", "/old", "/retro", "/vignette", "/bloom", "/blur", "/seventies"};
constexpr std::array<std::string_view, 10> NUMBERED = {"/fadeinb", "/fadeinw",  "/fadeoutb", "/fadeoutw", "/fadeoutp",
                                                       "/fadeinp", "/fadeinbl", "/fadeoutbl", "/setfov",  "/setstarttime"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

std::vector<std::string> SlashCommandCleaner::SplitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t begin = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > begin) words.emplace_back(text.substr(begin, i - begin));
    }
    return words;
}

// Leaves value untouched on failure. Trimming matters because SplitWords cuts only at spaces, so a
// tab or line break can still cling to a number.
bool SlashCommandCleaner::ParseNumber(std::string_view word, float& value) {
    std::size_t begin = 0, end = word.size();
    while (begin < end && IsBlank(word[begin])) ++begin;
    while (end > begin && IsBlank(word[end - 1])) --end;
    if (begin == end) return false;
    // The copy gives strtof the terminating zero that a string_view does not guarantee.
    const std::string trimmed(word.substr(begin, end - begin));
    // Plain decimal numbers only: no hexadecimal, infinities or NaN.
    for (char c : trimmed) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    }
    errno = 0;
    char* stop = nullptr;
    const float parsed = std::strtof(trimmed.c_str(), &stop);
    // The whole word must be consumed: "1-2" stops after the 1 and fails. Numbers out of range,
    // such as 1e99, fail too.
    if (stop != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool SlashCommandCleaner::IsCommand(std::string_view word) {
    for (std::string_view f : FILTERS) {
        if (word == f) return true;
    }
    return TakesNumber(word);
}

bool SlashCommandCleaner::TakesNumber(std::string_view word) {
    for (std::string_view n : NUMBERED) {
        if (word == n) return true;
    }
    return false;
}

std::string SlashCommandCleaner::CleanTextFromCommands(std::string_view text) {
    std::vector<std::string> words = SplitWords(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].empty() || words[i][0] != '/' || !IsCommand(words[i])) continue;
        const bool numbered = TakesNumber(words[i]);
        words[i].clear();
        float number = 0.0f;
        // "Hi /fadeinb 2 you" loses both middle words, while "/setfov wide" keeps "wide" and
        // "/blur 2" keeps the 2. The increment skips the number just blanked.
        if (numbered && i + 1 < words.size() && ParseNumber(words[i + 1], number)) words[++i].clear();
    }
    std::string out;
    for (const std::string& word : words) {
        out += word;
        out += ' ';
    }
    return out;
}

} // namespace qv
