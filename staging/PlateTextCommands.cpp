/*
 * Takes the inline commands out of a plate's text and turns them into flags and a duration. A
 * command is noticed as a substring, but its number is looked for only behind an exact word. The
 * number has to be taken before the command is removed, because the command's place is what
 * locates it.
 */
#include "staging/PlateTextCommands.h"

#include "manuscript/ReplaceBlitShader.h"

#include "engine/Log.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv {

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

struct Word {
    std::size_t offset;
    std::size_t length;
};

// Split at every white-space character; empty words are kept, as their positions count.
std::vector<Word> SplitAtWhiteSpace(std::string_view text) {
    // Offsets are kept instead of copies so that a word can be erased from the text later. "a  5"
    // with two spaces gives "a", "" and "5", so the word after "a" is the empty one.
    std::vector<Word> words;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsWhiteSpace(text[i])) {
            words.push_back({begin, i - begin});
            begin = i + 1;
        }
    }
    return words;
}

void RemoveAll(std::string& text, std::string_view what) {
    // The search goes on at the place of the cut. The text to remove must not be empty, or the
    // loop would not end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// The number after the command's first exact word, taken out of the text at its place.
std::optional<float> TakeNumberAfter(std::string& text, std::string_view command, bool logIndex) {
    const std::vector<Word> words = SplitAtWhiteSpace(text);
    int index = -1;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (std::string_view(text).substr(words[i].offset, words[i].length) == command) {
            index = static_cast<int>(i);
            break;
        }
    }
    // Logged before the range check, so -1 appears when the command is only part of a longer word.
    if (logIndex) engine::Log::Info("transparentIndex: " + std::to_string(index));
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= words.size()) return std::nullopt;
    const Word next = words[static_cast<std::size_t>(index) + 1];
    const std::optional<float> value = ReplaceBlitShader::ParseFloat(std::string_view(text).substr(next.offset, next.length));
    if (!value) return std::nullopt;
    // In "Hi /settime 5 all" the number is the word at offset 12, length 1. Only its characters
    // go; the spaces around it stay.
    text.erase(next.offset, next.length);
    return value;
}

} // namespace

PlateTextCommands PlateTextCommands::Read(std::string text) {
    PlateTextCommands out;
    if (text.find("/animated") != std::string::npos) {
        out.animated = true;
        RemoveAll(text, "/animated");
    }
    if (text.find("/textColor black") != std::string::npos) {
        out.blackText = true;
        RemoveAll(text, "/textColor black");
    }
    if (text.find("/transparent") != std::string::npos) {
        // The number has no other effect.
        TakeNumberAfter(text, "/transparent", true);
        RemoveAll(text, "/transparent");
    }
    if (text.find("/settime") != std::string::npos) {
        // "/settimer 5" gets here too, but has no exact word, so the duration stays negative.
        if (std::optional<float> seconds = TakeNumberAfter(text, "/settime", false)) out.userDuration = *seconds;
        RemoveAll(text, "/settime");
    }
    out.text = ReplaceBlitShader::CleanTextFromCommands(text);
    return out;
}

} // namespace qv
