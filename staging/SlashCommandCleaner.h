#pragma once
// Strips the dialogue slash commands (filters, transitions with their number, behaviours with
// their number) out of a text that is shown or spoken. Words are split at spaces, runs of spaces
// counting as one; the words left are joined each followed by one space, so the result ends with
// a space and a removed word leaves an extra one.
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class SlashCommandCleaner {
public:
    static std::string CleanTextFromCommands(std::string_view text);
    // The text's words split at spaces, empty pieces dropped.
    static std::vector<std::string> SplitWords(std::string_view text);
    // A word that, trimmed of white space, is a whole decimal number.
    static bool ParseNumber(std::string_view word, float& value);
    static bool IsCommand(std::string_view word);
    // Commands whose next word is dropped with them when it is a number.
    static bool TakesNumber(std::string_view word);
};

} // namespace qv
