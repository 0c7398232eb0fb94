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

    // How long a cue stays at least, in milliseconds: long enough to be read.
    static constexpr std::int32_t MIN_CUE_MS = 1000;
    // A cue shorter than minimumMS joins its neighbour (the last one the one before it) and they
    // share its time; a lone cue is given minimumMS. Indexes and starts follow.
    static void JoinShortCues(std::vector<SubtitlePacket>& packets, std::int32_t minimumMS = MIN_CUE_MS);

private:
    std::u16string text;
    float length;
    std::int32_t maxSentanceLength;
    std::vector<SubtitlePacket> packets;
};

} // namespace qv
