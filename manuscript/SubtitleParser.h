#pragma once
// Cuts the text of one dialogue line into short timed cues spread over its spoken length: a cue
// ends at white space after a sentence mark, or at the end of the word that crossed the maximum
// length, and each cue lasts its share of the length by its number of characters.
#include "manuscript/SubtitlePacket.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class SubtitleParser {
public:
    // Inline markers (#word#) are removed and Arabic letters shaped. length in seconds.
    SubtitleParser(std::string_view text, float length, std::int32_t maxSentanceLength);

    void Parse();
    const std::vector<SubtitlePacket>& GetPackets() const { return packets; }
    // The character at charIndex, or NUL at or past textLength.
    static char16_t GetNextToken(std::u16string_view text, std::size_t textLength, std::size_t charIndex);

    const std::u16string& Text() const { return text; }

private:
    std::u16string text;
    float length;
    std::int32_t maxSentanceLength;
    std::vector<SubtitlePacket> packets;
};

} // namespace qv
