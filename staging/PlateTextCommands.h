#pragma once
// The inline commands of a text plate's text: "/animated" (scrolling), "/textColor black",
// "/transparent N" and "/settime N" (the plate's duration in seconds), read in that order and
// taken out of the text; then the dialogue slash commands are stripped as well.
//
// The number after "/transparent" or "/settime" is the word right after the command's first
// exact occurrence as a word; it is taken out at that place only, so the same digits elsewhere in
// the text stay. Without an exact occurrence no number is read.
#include <string>

namespace qv {

struct PlateTextCommands {
    std::string text;
    bool animated = false;
    bool blackText = false;
    // Seconds; negative: automatic.
    float userDuration = -1.0f;

    static PlateTextCommands Read(std::string text);
};

} // namespace qv
