// Cutting dialogue lines into cues and writing them as SRT and WebVTT, judged against fixtures
// and by FFmpeg's own reader.
#include "manuscript/ArabicLetterShaper.h"
#include "render/SubtitleExporter.h"
#include "manuscript/SubtitleParser.h"
#include "manuscript/Utf16Text.h"

#include "native/tests/MediaProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;
using native::mediaprobe::Quote;
using native::mediaprobe::Shell;

std::vector<std::string> Texts(const std::vector<SubtitlePacket>& packets) {
    std::vector<std::string> out;
    for (const SubtitlePacket& p : packets) out.push_back(p.subtitle);
    return out;
}

// Cuts a line that lasts length seconds into cues. Parse has to run before the packets are read.
std::vector<SubtitlePacket> Cut(const std::string& text, float length, int maximum) {
    SubtitleParser parser(text, length, maximum);
    parser.Parse();
    return parser.GetPackets();
}

TEST(SubtitleParser, CutsAtSentenceMarksAndWordsPastTheMaximum) {
    struct Case {
        std::string text;
        int maximum;
        std::vector<std::string> cues;
    };
    // The maximum does not cap a cue: once it is passed, the cut waits for the end of the word, so
    // with 16 the cue "abcd efgh ijkl mnop" has 19 characters and a single word of 34 stays whole.
    // A full stop with a letter right behind it does not cut, and text between two # signs is left
    // out.
    const Case cases[] = {
        {"Hello there. How are you?", 32, {"Hello there.", "How are you?"}},
        {"Wait... what?! No.", 32, {"Wait...", "what?!", "No."}},
        {"e.g.this is it. ok", 32, {"e.g.this is it.", "ok"}},
        {"abcd efgh ijkl mnop qrst uvwx yzab cdef", 16, {"abcd efgh ijkl mnop", "qrst uvwx yzab cdef"}},
        {"Supercalifragilisticexpialidocious", 16, {"Supercalifragilisticexpialidocious"}},
        {"#smile#", 32, {}},
        {"", 32, {}},
        {"  Hi.  ", 32, {"Hi."}},
        {"#wave# Hello. #nod#Bye.", 32, {"Hello.", "Bye."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texts(Cut(c.text, 2.0f, c.maximum)), c.cues) << c.text;
    }
}

TEST(SubtitleParser, DurationsShareTheLengthByCharacters) {
    // 25 characters share 2500 ms, 100 ms each. Both sentences have 12 characters and so 1200 ms;
    // the space between them belongs to neither, so the cues end at 2400 and not at 2500.
    const auto packets = Cut("Hello there. How are you?", 2.5f, 32);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].index, 0);
    EXPECT_EQ(packets[0].pts, 0);
    EXPECT_EQ(packets[0].duration, 1200);
    EXPECT_EQ(packets[1].index, 1);
    EXPECT_EQ(packets[1].pts, 1200);
    EXPECT_EQ(packets[1].duration, 1200);

    // 1 s over 8 units: "a." is 250 ms, "b" 125 ms; halves go to the even neighbour.
    const auto marks = Cut("a. bb. c", 1.0f, 32);
    ASSERT_EQ(marks.size(), 3u);
    // The two spaces take 250 ms that no cue gets, so the durations add up to 750. The third cue
    // starts at 625, which is 250 + 375.
    EXPECT_EQ(marks[0].duration, 250);
    EXPECT_EQ(marks[1].duration, 375);
    EXPECT_EQ(marks[2].pts, 625);
    EXPECT_EQ(marks[2].duration, 125);
}

TEST(SubtitleParser, ACueTooShortToReadJoinsItsNeighbour) {
    struct Case {
        std::string text;
        float length;
        std::vector<std::string> cues;
        std::vector<std::int32_t> durations;
    };
    // Joining puts the space back between the texts and adds the durations. In the second case
    // 2500 ms over 27 characters gives 2130 for the first 23 and 278 for "Ok.", together 2408. A
    // result below a second is raised to 1000, as with the joined 750 of the first case and the
    // 300 of "Hi.".
    const Case cases[] = {
        // 1 s over 8 units: every cue is short, and they end as one of the whole second.
        {"a. bb. c", 1.0f, {"a. bb. c"}, {1000}},
        // The last short cue joins the one before it.
        {"Hello there, my friend. Ok.", 2.5f, {"Hello there, my friend. Ok."}, {2408}},
        {"Hello there. How are you?", 2.5f, {"Hello there.", "How are you?"}, {1200, 1200}},
        // A lone short cue stays a second.
        {"Hi.", 0.3f, {"Hi."}, {1000}},
        {"", 1.0f, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<SubtitlePacket> packets = Cut(c.text, c.length, 32);
        SubtitleParser::JoinShortCues(packets);
        EXPECT_EQ(Texts(packets), c.cues) << c.text;
        std::vector<std::int32_t> durations;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            durations.push_back(packets[i].duration);
            // Joining must leave the list as if freshly cut: indexes count from 0 without gaps,
            // and each cue starts where the one before it ends.
            EXPECT_EQ(packets[i].index, static_cast<std::int32_t>(i)) << c.text;
            if (i > 0) {
                EXPECT_EQ(packets[i].pts, packets[i - 1].pts + packets[i - 1].duration) << c.text;
            }
        }
        EXPECT_EQ(durations, c.durations) << c.text;
    }
}

// The output can be shorter than the input: a vowel mark vanishes and lam with alef becomes one
// character. Six characters give five in the first case, and eight give six in the second.
TEST(ArabicLetterShaper, JoinsLettersAndDropsVowelMarks) {
    // meem-fatha reh hah beh alef: initial, final, initial, medial, final.
    EXPECT_EQ(ArabicLetterShaper::Shape(std::u16string(u"\u0645\u064E\u0631\u062D\u0628\u0627")),
              u"\uFEE3\uFEAE\uFEA3\uFE92\uFE8E");
    // lam-alef ligature, alone and joined after beh; a lone letter stays isolated.
    EXPECT_EQ(ArabicLetterShaper::Shape(std::u16string(u"\u0644\u0627 \u0628\u0644\u0627 \u0628")),
              u"\uFEFB \uFE91\uFEFC \uFE8F");
    EXPECT_EQ(ArabicLetterShaper::Shape(std::string("plain text")), "plain text");
    // Shaped Arabic cuts like any other text.
    const auto packets = Cut("\u0645\u0631\u062D\u0628\u0627. \u0634\u0643\u0631\u0627.", 1.0f, 32);
    ASSERT_EQ(packets.size(), 2u);
    // The line went in as plain letters and comes out in joined forms, so the parser does the
    // shaping itself. The full stop still ends a cue.
    EXPECT_EQ(packets[1].subtitle, Utf16Text::ToUtf8(u"\uFEB7\uFEDC\uFEAE\uFE8D."));
}

TEST(Utf16Text, BadBytesBecomeReplacementCharacters) {
    // The last byte announces a second one that never comes, and becomes one replacement
    // character.
    EXPECT_EQ(Utf16Text::FromUtf8("a\xC3"), u"a\uFFFD");
    // Three bytes that form no valid character give one replacement character together, not one
    // each.
    EXPECT_EQ(Utf16Text::FromUtf8("\xE0\x80\x80"), u"\uFFFD");
    // This character lies beyond the 16-bit range and needs two units in UTF-16, so the round trip
    // checks that the pair is put together again.
    EXPECT_EQ(Utf16Text::ToUtf8(Utf16Text::FromUtf8("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
    // The byte FF cannot occur in UTF-8. The replacement character stands in its place in the cue,
    // and the cut after the full stop goes on as usual.
    const auto packets = Cut("ok\xFF. fine", 1.0f, 32);
    EXPECT_EQ(Texts(packets), (std::vector<std::string>{"ok\xEF\xBF\xBD.", "fine"}));
}

std::string ReadText(const fs::path& path) {
    // Read as bytes, so a difference in line ends shows up against the fixtures.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the export tests a folder that carries the process id and is removed after each test.
class SubtitleExport : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qv-subtitles-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Three dialogue lines of a manuscript, the second in Arabic, fed as the track feeds the
    // drawer: every frame of 40 ms while a line plays, with the line's start as the offset.
    fs::path ExportThreeLines(SubtitleEncoding encoding) {
        struct Line {
            std::string text;
            float length;
            std::int32_t startMS;
        };
        const Line lines[] = {
            {"Hello there. How are you?", 2.5f, 0},
            {"\u0645\u064E\u0631\u062D\u0628\u0627 \u064A\u0627 \u0635\u062F\u064A\u0642\u064A.", 1.5f, 3000},
            {"#wave# Wait... what?! No.", 1.8f, 61500},
        };
        SubtitleExporter exporter(folder);
        exporter.StartExport(encoding);
        for (const Line& line : lines) {
            SubtitleParser parser(line.text, line.length, 32);
            parser.Parse();
            // Like the frames of a film, the loop offers the same cue many times over. It is for
            // the exporter to write it once.
            for (std::int32_t t = 0; t < static_cast<std::int32_t>(line.length * 1000); t += 40) {
                for (const SubtitlePacket& p : parser.GetPackets()) {
                    // Cues do not overlap, so at most one fits a given time. After the last cue
                    // none does, and nothing is offered for the rest of the line.
                    if (t >= p.pts && t < p.pts + p.duration) {
                        exporter.ExportSubtitle(p, line.startMS);
                        break;
                    }
                }
            }
            // The cue indexes of each line start from 0 again. The reset tells the exporter that
            // what follows is new, even where it looks like a cue already written.
            exporter.Reset();
        }
        // Stop before the file is read. The path can still be asked for afterwards.
        exporter.StopExport();
        return exporter.GetSubtitleFile();
    }

    fs::path folder;
};

TEST_F(SubtitleExport, ThreeLinesAsSrtAndWebVttMatchTheFixtures) {
    const fs::path srt = ExportThreeLines(SubtitleEncoding::SRT);
    EXPECT_EQ(srt.filename(), "tempsubtitle.srt");
    EXPECT_EQ(ReadText(srt), ReadText(fs::path(QV_TEST_FIXTURES) / "subtitles/three_lines.srt"));
    // The two formats differ in file name, so the second export into the same folder leaves the
    // first in place.
    const fs::path vtt = ExportThreeLines(SubtitleEncoding::WEBVTT);
    EXPECT_EQ(vtt.filename(), "tempsubtitle.vtt");
    EXPECT_EQ(ReadText(vtt), ReadText(fs::path(QV_TEST_FIXTURES) / "subtitles/three_lines.vtt"));
}

TEST_F(SubtitleExport, FfprobeReadsBothAsSubtitleStreams) {
    // The shell prints nothing when the program cannot be found, so empty output means there is no
    // reader to ask.
    if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "no ffprobe";
    struct Case {
        SubtitleEncoding encoding;
        const char* codec;
    };
    for (const Case c : {Case{SubtitleEncoding::SRT, "subrip"}, Case{SubtitleEncoding::WEBVTT, "webvtt"}}) {
        const fs::path file = ExportThreeLines(c.encoding);
        const std::string stream = Shell("ffprobe -v error -count_packets -show_entries "
                                         "stream=codec_type,codec_name,nb_read_packets -of default=noprint_wrappers=1 " +
                                         Quote(file));
        EXPECT_NE(stream.find("codec_type=subtitle"), std::string::npos) << stream;
        EXPECT_NE(stream.find(std::string("codec_name=") + c.codec), std::string::npos) << stream;
        // Two cues from the first line, one from the second and three from the third make six.
        EXPECT_NE(stream.find("nb_read_packets=6"), std::string::npos) << stream;
        // The cue times as the reader sees them, in milliseconds.
        std::istringstream lines(Shell("ffprobe -v error -show_entries packet=pts,duration -of csv=p=0 " + Quote(file)));
        std::string times;
        // ffprobe may end a row with a comma. Stripping it lets one expected text serve both
        // formats.
        for (std::string line; std::getline(lines, line);) {
            while (!line.empty() && line.back() == ',') line.pop_back();
            if (!line.empty()) times += line + "\n";
        }
        // The third line's 1800 ms are shared by 19 characters, as the space left behind by #wave#
        // counts. At about 94.74 ms each, 7, 6 and 3 characters give 663, 568 and 284, starting at
        // 61500, 62163 and 62731.
        EXPECT_EQ(times, "0,1200\n1200,1200\n3000,1500\n61500,663\n62163,568\n62731,284\n") << file;
    }
}

TEST_F(SubtitleExport, TimesAndRepeatedCues) {
    EXPECT_EQ(SubtitleExporter::FormatTime(61500, SubtitleEncoding::SRT), "00:01:01,500");
    EXPECT_EQ(SubtitleExporter::FormatTime(62750, SubtitleEncoding::WEBVTT), "00:01:02.750");
    // Hours wrap at a day: 25 hours and 1 ms is written as 01:00:00,001.
    EXPECT_EQ(SubtitleExporter::FormatTime(25 * 3600000LL + 1, SubtitleEncoding::SRT), "01:00:00,001");

    SubtitleExporter exporter(folder);
    exporter.StartExport(SubtitleEncoding::SRT);
    const SubtitlePacket cue{0, "Hi", 1500, 1250};
    // The same cue in five frames gives one entry. Its start is 60000 + 1500 = 61500, and its end
    // 1250 later is 62750.
    for (int frame = 0; frame < 5; ++frame) exporter.ExportSubtitle(cue, 60000);
    exporter.Reset();
    // After the reset the identical cue is written again as entry 2, now at 70000 + 1500 = 71500.
    exporter.ExportSubtitle(cue, 70000);
    exporter.StopExport();
    EXPECT_EQ(ReadText(exporter.GetSubtitleFile()),
              "1\n00:01:01,500 --> 00:01:02,750\nHi\n\n2\n00:01:11,500 --> 00:01:12,750\nHi\n\n");
}

TEST_F(SubtitleExport, UnwritableFolderIsAnError) {
    // Neither folder level exists and the exporter does not create them, so opening the file
    // fails.
    SubtitleExporter exporter(folder / "missing" / "deeper");
    EXPECT_THROW(exporter.StartExport(SubtitleEncoding::SRT), std::runtime_error);
    // With no file open after the failed start, writing a cue throws as well and does not drop it
    // silently.
    EXPECT_THROW(exporter.ExportToFile({0, "x", 0, 1}, 0), std::runtime_error);
}

} // namespace
} // namespace qv
