#pragma once
// Cuts the spoken text of a line into timed subtitle cues: after a sentence mark followed by white
// space, or at the first white space once a piece has grown past the maximum length. Each cue
// lasts its share of the spoken length by its number of characters.
#include "manuscript/SubtitlePacket.h"

#include <string>
#include <vector>

namespace qv {

class SubtitleParser {
public:
    SubtitleParser(std::string text, float spokenLengthSeconds, int maxSentenceLength);

    void Parse();
    std::vector<SubtitlePacket> packets;

private:
    std::string text;
    float spokenLengthSeconds;
    int maxSentenceLength;
};

} // namespace qv
