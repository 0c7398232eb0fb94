/*
 * Splits a text into subtitle cues and gives each a start and a duration. The constructor prepares
 * the text once, and Parse fills packets from it, starting afresh at each call. JoinShortCues
 * works on any list of cues and is a separate step that Parse does not run.
 */
#include "manuscript/SubtitleParser.h"

#include "manuscript/ArabicLetterShaper.h"
#include "manuscript/Utf16Text.h"

#include "engine/Regex.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

bool IsSentenceMark(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }

} // namespace

SubtitleParser::SubtitleParser(std::string_view text_, float length_, std::int32_t maxSentanceLength_)
    : length(length_), maxSentanceLength(maxSentanceLength_) {
    static const engine::Regex marker(R"(#\w+\#)");
    // Bad bytes become replacement characters before the markers are matched.
    const std::string clean = Utf16Text::ToUtf8(Utf16Text::FromUtf8(text_));
    text = ArabicLetterShaper::Shape(Utf16Text::FromUtf8(marker.Replace(clean, "")));
}

char16_t SubtitleParser::GetNextToken(std::u16string_view text, std::size_t textLength, std::size_t charIndex) {
    return charIndex < textLength && charIndex < text.size() ? text[charIndex] : u'\0';
}

void SubtitleParser::Parse() {
    packets.clear();
    const std::size_t n = text.size();
    if (n == 0) return;
    // A maximum of zero or less makes each word a cue of its own.
    const std::size_t maximum = static_cast<std::size_t>(std::max(0, maxSentanceLength));

    std::size_t start = 0;
    std::int32_t pts = 0;
    while (start < n) {
        std::size_t read = start;
        std::size_t end = n;
        char16_t c = 0;
        const auto next = [&] { c = GetNextToken(text, n, read++); };
        for (;;) {
            next();
            while (Utf16Text::IsWhiteSpace(c) && read < n) next();
            bool proceed = true;
            // Runs on through repeated marks, so "Wait... what" is cut after the third dot. In
            // "3.5" no white space follows the mark, so there is no cut.
            while (IsSentenceMark(c)) {
                next();
                if (Utf16Text::IsWhiteSpace(c)) {
                    end = read - 1;
                    proceed = false;
                }
            }
            // The word that crosses the maximum is finished first: with a maximum of 10, "Hello
            // wonderful world" is cut at index 15 into "Hello wonderful" and "world".
            if (read - start > maximum) {
                while (read < n && !Utf16Text::IsWhiteSpace(c)) next();
                end = read - 1;
                proceed = false;
            }
            if (read >= n) {
                end = n;
                break;
            }
            if (!proceed) break;
        }
        // The character before start is the white space that ended the previous cue; Trim takes it
        // off again.
        const std::size_t from = start > 0 ? start - 1 : 0;
        std::u16string cue = Utf16Text::Trim(std::u16string_view(text).substr(from, end > from ? end - from : 0));
        start = read;
        // White space after the last mark would make a cue of nothing, which no file can hold.
        if (cue.empty()) continue;
        // Each character gets an equal share of the length: 2.1 seconds over the 21 characters of
        // "Hello wonderful world" give cues of about 1500 and 500 ms. The white space between cues
        // is not counted, so the sum can fall short of the length.
        const float ms = length / static_cast<float>(n) * static_cast<float>(cue.size()) * 1000.0f;
        const auto duration = static_cast<std::int32_t>(std::nearbyint(ms));
        packets.push_back({static_cast<std::int32_t>(packets.size()), Utf16Text::ToUtf8(cue), pts, duration});
        pts += duration;
    }
}

void SubtitleParser::JoinShortCues(std::vector<SubtitlePacket>& packets, std::int32_t minimumMS) {
    for (std::size_t i = 0; i < packets.size() && packets.size() > 1;) {
        if (packets[i].duration >= minimumMS) {
            ++i;
            continue;
        }
        // The last cue has no follower and joins the one before it; the loop's size test
        // guarantees that there is one.
        const std::size_t into = i + 1 < packets.size() ? i : i - 1;
        SubtitlePacket& first = packets[into];
        const SubtitlePacket& second = packets[into + 1];
        first.subtitle += " " + second.subtitle;
        first.duration = second.pts + second.duration - first.pts;
        packets.erase(packets.begin() + static_cast<std::ptrdiff_t>(into) + 1);
        // The joined cue is tested again, as it may still be too short. Durations 400, 1500 and
        // 300 become 1900 and 300, then a single cue of 2200.
        i = into;
    }
    if (packets.size() == 1) packets[0].duration = std::max(packets[0].duration, minimumMS);
    for (std::size_t i = 0; i < packets.size(); ++i) packets[i].index = static_cast<std::int32_t>(i);
}

} // namespace qv
