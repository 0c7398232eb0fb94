/*
 * Turns a spoken line into packets in three passes: strip the #word# tags, cut the rest into
 * trimmed pieces, then give the pieces durations in proportion to their characters. Parse clears
 * packets first, so it can be run again on the same object.
 */
#include "staging/SubtitleParser.h"

#include "engine/Regex.h"

#include <cmath>
#include <cstdint>

namespace qv {

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Characters, not bytes: continuation bytes of UTF-8 do not count.
std::int64_t CharacterCount(const std::string& text) {
    std::int64_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string Trimmed(const std::string& text, std::size_t begin, std::size_t end) {
    while (begin < end && IsWhite(text[begin])) ++begin;
    while (end > begin && IsWhite(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

} // namespace

SubtitleParser::SubtitleParser(std::string text_, float spokenLengthSeconds_, int maxSentenceLength_)
    : text(std::move(text_)), spokenLengthSeconds(spokenLengthSeconds_), maxSentenceLength(maxSentenceLength_) {}

void SubtitleParser::Parse() {
    packets.clear();
    static const engine::Regex tags(R"(#\w+\#)");
    const std::string clean = tags.Replace(text, "");
    const std::int64_t total = CharacterCount(clean);
    // Also keeps the share below from being divided by zero.
    if (total == 0) return;

    std::vector<std::string> pieces;
    std::size_t start = 0;
    std::int64_t pieceCharacters = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        // i > start means the piece already has a byte, so clean[i - 1] belongs to it and a space
        // right after a cut makes no new one.
        if (IsWhite(c) && i > start) {
            const char before = clean[i - 1];
            if (before == '.' || before == '!' || before == '?' || pieceCharacters > maxSentenceLength) {
                pieces.push_back(Trimmed(clean, start, i));
                start = i + 1;
                pieceCharacters = 0;
                continue;
            }
        }
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++pieceCharacters;
    }
    pieces.push_back(Trimmed(clean, start, clean.size()));

    std::int32_t pts = 0;
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        // With 4 s for "Hi. Go on.", total is 10: "Hi." gets 3/10, 1200 ms from 0, and "Go on."
        // gets 6/10, 2400 ms from 1200. The space at the cut counts in total but in neither piece.
        const double share = static_cast<double>(CharacterCount(piece)) / static_cast<double>(total);
        const auto duration = static_cast<std::int32_t>(std::nearbyint(spokenLengthSeconds * share * 1000.0));
        packets.push_back(SubtitlePacket{static_cast<std::int32_t>(packets.size()), piece, pts, duration});
        pts += duration;
    }
}

} // namespace qv
