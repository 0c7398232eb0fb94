// The printable script: each instruction's block at the positions of the page geometry, the page
// flow (a block that does not fit moves, one taller than a page is split with nothing lost), and
// the PDF as poppler reads it back.
#include "render/PDFInstructionFormatterBase.h"
#include "render/PrintableScriptWriter.h"

#include "native/tests/MediaProbe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv {
namespace {

namespace fs = std::filesystem;
using native::mediaprobe::Quote;
using native::mediaprobe::Shell;
using Json = engine::Json;
using Row = PDFScriptBlock::Row;

// The id differs from the text on purpose: Ref("Harbour") has the id "x.Harbour", while the
// expected rows say "Harbour", so a formatter that printed ids would fail.
Json Ref(const std::string& text) { return {{"id", "x." + text}, {"text", text}}; }
Json Entry(const std::string& type, Json parameters) { return {{"type", type}, {"parameters", std::move(parameters)}}; }
// The parts carry a "name" where Ref carries a "text". In a scene or an action this gives two
// rows, "CAMERA is close at left" and "looking at Captain".
Json PlacedCamera() {
    return {{"type", {{"id", "2"}, {"name", "close"}}}, {"position", {{"name", "left"}}}, {"target", {{"name", "Captain"}}}};
}

// "x,y size text" per row, for readable failures.
std::vector<std::string> Rows(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    // The expected strings hold whole numbers, so the size is cast to int and any fraction it had
    // would not show in a comparison.
    for (const Row& r : rows) out.push_back(std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(int(r.size)) + " " + r.text);
    return out;
}

// Blocks start at 61,662, the first place below the title, and next is the y where the following
// block may start. In the first case the camera stands 20 below the heading (642), its second row
// 15 lower (627), the actors at 607 and 592, and next is 35 below the last row: 557. A lone
// heading takes 40, from 662 to 622. An entry that yields no rows leaves next at 662, so it takes
// no space on the page.
TEST(PrintableScript, BlocksStandWhereThePageGeometryPutsThem) {
    const struct Case {
        const char* what;
        Json entry;
        std::vector<std::string> rows;
        int next;
    } cases[] = {
        {"scene with both actors and a placed camera",
         Entry("scene", {{"scene", Ref("Harbour")}, {"actor1", Ref("Captain")}, {"location1", Ref("pier")}, {"actor2", Ref("Mate")},
                         {"camera", PlacedCamera()}}),
         {"61,662 12 SCENE (Harbour)", "61,642 12 CAMERA is close at left", "61,627 12 looking at Captain",
          "61,607 12 Captain is pier", "61,592 12 Mate is somewhere"},
         557},
        {"scene without anything", Entry("scene", Json::object()), {"61,662 12 SCENE (No scene selected)"}, 622},
        {"dialogue with a mood and a camera type",
         Entry("dialogue", {{"character", Ref("Captain")}, {"expression", Ref("Happy")}, {"text", {{"text", "Ahoy there."}}},
                            {"camera", {{"type", {{"name", "wide"}}}}}}),
         {"111,662 12 CAPTAIN (happy)", "61,642 12 CAMERA is wide", "61,622 12 Ahoy there."},
         587},
        {"dialogue without a speaker, two cues",
         Entry("dialogue", {{"text", {{"text", "First one. Second one."}}}}),
         {"111,662 12 \"NO ONE\"", "61,642 12 First one.", "61,627 12 Second one."},
         592},
        {"silent line", Entry("dialogue", {{"character", Ref("Mate")}, {"text", {{"text", ""}}}}),
         {"111,662 12 MATE", "61,642 12 * Is silent *"}, 607},
        {"legacy effect entry: no text, silent", Entry("effect", {{"character", Ref("Mate")}, {"expression", {{"text", ""}}}}),
         {"111,662 12 MATE", "61,642 12 * Is silent *"}, 607},
        {"camera type that is no object", Entry("dialogue", {{"character", Ref("Mate")}, {"camera", {{"type", 3}}}}),
         {"111,662 12 MATE", "61,642 12 CAMERA is default", "61,622 12 * Is silent *"}, 587},
        {"action with defaults", Entry("action", Json::object()), {"61,662 12 \"No one\" \"acts on\" \"No one\""}, 622},
        {"action", Entry("action", {{"character", Ref("Mate")}, {"action", Ref("waves at")}, {"target", Ref("Captain")}, {"camera", PlacedCamera()}}),
         {"61,662 12 Mate waves at Captain", "61,642 12 CAMERA is close at left", "61,627 12 looking at Captain"}, 587},
        {"music without music", Entry("music", Json::object()), {"61,662 12 \"Nothing\" starts playing."}, 622},
        {"sound", Entry("sound", {{"sound", Ref("Bell")}}), {"61,662 12 Bell is heard."}, 622},
        {"text plate", Entry("textPlate", {{"text", "Later that day."}, {"character", Ref("Narrator")}, {"camera", PlacedCamera()}}),
         {"111,662 12 TEXT PLATE (narrator)", "61,642 12 Later that day."}, 607},
        {"silent text plate", Entry("textPlate", {{"text", "Hm"}}), {"111,662 12 TEXT PLATE (silent)", "61,642 12 Hm"}, 607},
        {"unknown type", Entry("Scene", {{"scene", Ref("x")}}), {}, 662},
        {"no parameters", Json{{"type", "scene"}}, {}, 662},
    };
    for (const Case& c : cases) {
        // The formatter is used without a null check, so CreateFormatter has to return an object
        // even for an unknown type or an entry without parameters. The formatter is a temporary
        // that ends with this statement, while the block is kept for the checks below.
        const PDFScriptBlock block = PDFInstructionFormatterBase::CreateFormatter(c.entry)->FormatPDFInstruction(61, 662);
        EXPECT_EQ(Rows(block.rows), c.rows) << c.what;
        // Checked apart from the rows because rows alone don't show the gap below a block: the
        // two-cue dialogue ends at 627 with next 592, the action with a camera also ends at 627
        // but with next 587.
        EXPECT_EQ(block.next, c.next) << c.what;
    }
}

// The cut falls at a space, which is dropped, and no word is lost. The first row has 52
// characters; with "before" it would have 59.
TEST(PrintableScript, LongLinesAreCutLikeSubtitles) {
    const std::string line = "The tide is turning and we have to leave the harbour before the light goes, or we stay.";
    const PDFScriptBlock block =
        PDFInstructionFormatterBase::CreateFormatter(Entry("dialogue", {{"text", {{"text", line}}}}))->FormatPDFInstruction(61, 662);
    // Row 0 is the speaker line, so the speech is in rows 1 and 2. An ASSERT, because the lines
    // below index into the rows.
    ASSERT_EQ(block.rows.size(), 3u);
    EXPECT_EQ(block.rows[1].text, "The tide is turning and we have to leave the harbour");
    EXPECT_EQ(block.rows[2].text, "before the light goes, or we stay.");
}

// n music cues of 40 points each.
std::vector<Json> Cues(int n) {
    std::vector<Json> entries;
    // The number in the name, m0 to m(n-1), lets a test tell which cue landed on which page.
    for (int i = 0; i < n; ++i) entries.push_back(Entry("music", {{"music", Ref("m" + std::to_string(i))}}));
    return entries;
}

TEST(PrintableScript, ABlockThatFitsStaysAndTheNextMoves) {
    // 662 - 15 x 40 = 62, then 22: the sixteenth would end below 50 and goes to the next page.
    std::vector<Json> entries = Cues(16);
    const auto pages = PrintableScriptWriter::Paginate("Title", entries);
    ASSERT_EQ(pages.size(), 2u);
    // Sixteen rows, not fifteen, since the title is a row of the first page too.
    EXPECT_EQ(pages[0].size(), 16u) << "the title and fifteen cues";
    // The fifteenth cue stands at 662 - 14 x 40 = 102 and its block ends at 62. The next cue's row
    // would stand at 62, still above 50, so it is the end of the block that decides, not its row.
    EXPECT_EQ(pages[0].back().y, 102);
    ASSERT_EQ(pages[1].size(), 1u);
    // Later pages carry no title, so their first block starts at the top line, 712, and not at
    // 662.
    EXPECT_EQ(pages[1][0].y, 712);
    EXPECT_EQ(pages[1][0].text, "m15 starts playing.");

    // A whole block moves, its rows as they would stand at the top line.
    std::vector<Json> exact = Cues(14);                                                       // next at 102
    exact.push_back(Entry("dialogue", {{"character", Ref("A")}, {"text", {{"text", ""}}}}));  // 102 - 20 - 35 = 47
    const auto moved = PrintableScriptWriter::Paginate("Title", exact);
    ASSERT_EQ(moved.size(), 2u);
    // Both rows would have stood above 50, at 102 and 82, yet they move together because the block
    // ends at 47. The 20 points between them and the indent of 111 stay as they were.
    EXPECT_EQ(Rows(moved[1]), (std::vector<std::string>{"111,712 12 A", "61,692 12 * Is silent *"}));
    // The same fourteen cues stay in place, so only the height of what follows changes: the
    // dialogue took 55 from 102 and moved, a sound takes 40 and stays.
    exact.pop_back();
    exact.push_back(Entry("sound", {{"sound", Ref("s")}}));
    exact.push_back(Entry("sound", {{"sound", Ref("t")}}));  // 102 - 40 = 62, then 22 moves
    const auto kept = PrintableScriptWriter::Paginate("Title", exact);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].back().text, "s is heard.");
    EXPECT_EQ(kept[1][0].text, "t is heard.");
}

// Numbered from 1, so a lost, doubled or swapped sentence shows. The longest used here, number
// 100, has 39 characters, short enough to stay on one row, which the row counts rely on.
std::string Sentences(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "Sentence number " + std::to_string(i) + " of the long speech. ";
    return text;
}

TEST(PrintableScript, ABlockTallerThanAPageContinuesOnTheNextPages) {
    const std::vector<Json> entries = {
        Entry("sound", {{"sound", Ref("Bell")}}),
        Entry("dialogue", {{"character", Ref("Captain")}, {"text", {{"text", Sentences(100)}}}}),
        Entry("sound", {{"sound", Ref("Horn")}}),
    };
    const auto pages = PrintableScriptWriter::Paginate("Title", entries);
    // At 15 points a row, 712 down to 50 holds at most 45 rows. The speaker line and 100 sentences
    // therefore need three pages, after the first page with the title and the bell.
    ASSERT_GE(pages.size(), 4u);
    std::vector<std::string> texts;
    for (const auto& page : pages) {
        // A split must not leave a blank page behind, and the texts.back() and pages[1][0] checks
        // below need rows to look at.
        ASSERT_FALSE(page.empty());
        for (std::size_t i = 0; i < page.size(); ++i) {
            EXPECT_GE(page[i].y, 50) << page[i].text;
            EXPECT_LE(page[i].y, 712) << page[i].text;
            // Rows must go strictly down within a page. The first row of a page has nothing above
            // it to compare with, as y starts again at the top.
            if (i > 0) {
                EXPECT_LT(page[i].y, page[i - 1].y) << page[i].text;
            }
            texts.push_back(page[i].text);
        }
    }
    // The block starts at the top of a fresh page, every sentence in order, once.
    EXPECT_EQ(pages[1][0].text, "CAPTAIN");
    EXPECT_EQ(pages[1][0].y, 712);
    // Title, bell, speaker line, 100 sentences and horn make 104 rows. Sentence i is then at index
    // 2 + i, the first one at 3, and the ASSERT keeps that indexing in range.
    ASSERT_EQ(texts.size(), 1u + 1u + 1u + 100u + 1u);
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(texts[2 + i], "Sentence number " + std::to_string(i) + " of the long speech.");
    EXPECT_EQ(texts.back(), "Horn is heard.");
}

// Even without entries there is one page, so the PDF is never without pages. The title takes the
// top line at size 20.
TEST(PrintableScript, AnEmptyManuscriptIsTheTitleAlone) {
    const auto pages = PrintableScriptWriter::Paginate("Harbour", {});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Rows(pages[0]), std::vector<std::string>{"61,712 20 Harbour"});
}

TEST(PrintableScript, TextOutsideCourierBecomesQuestionMarks) {
    // UTF-8 goes in and one byte per character comes out; the curly quotes and the euro sign have
    // places of their own in the Windows code page. When editing, remember that a hex escape
    // swallows hex digits after it, so the next letter must not be a to f.
    EXPECT_EQ(PrintableScriptWriter::ToWinAnsi("caf\xc3\xa9 \xe2\x80\x9cok\xe2\x80\x9d \xe2\x82\xac"), "caf\xe9 \x93ok\x94 \x80");
    // One question mark per character, not per byte: three two-byte letters give three, a
    // four-byte emoji gives one. The tab becomes a space.
    EXPECT_EQ(PrintableScriptWriter::ToWinAnsi("\xd0\xbc\xd0\xb8\xd1\x80 \xf0\x9f\x98\x80\tx"), "??? ? x");
}

// ---- the PDF itself ----

std::string ReadAll(const fs::path& path) {
    // Binary, so the bytes are compared as they are on disk. A file that can't be opened reads as
    // an empty string, which shows up as a mismatch with the PDF.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every instruction kind, the odd defaults among them, and a speech taller than a page.
std::vector<Json> EveryKind() {
    std::vector<Json> entries;
    // Eight entries a round make 48, and the speech inserted below makes 49. The "unknown" one
    // adds no row, which checks that it leaves no trace in the PDF either.
    for (int round = 0; round < 6; ++round) {
        const std::string n = std::to_string(round);
        entries.push_back(Entry("scene", {{"scene", Ref("Harbour " + n)}, {"actor1", Ref("Captain")}, {"location1", Ref("pier")},
                                          {"actor2", Ref("Mate")}, {"camera", PlacedCamera()}}));
        entries.push_back(Entry("music", {{"music", Ref("Sea shanty " + n)}}));
        entries.push_back(Entry("dialogue", {{"character", Ref("Captain")}, {"expression", Ref("Happy")},
                                             {"text", {{"text", "Round " + n + ": the tide is turning and we have to leave before the light goes."}}}}));
        entries.push_back(Entry("action", {{"character", Ref("Mate")}, {"action", Ref("waves at")}, {"target", Ref("Captain")}}));
        entries.push_back(Entry("sound", {{"sound", Ref("Bell " + n)}}));
        entries.push_back(Entry("textPlate", {{"text", "Later, round " + n + "."}, {"character", Ref("Narrator")}}));
        entries.push_back(Entry("effect", {{"character", Ref("Mate")}}));
        entries.push_back(Entry("unknown", {{"x", 1}}));
    }
    // Index 10 is the dialogue of the second round, so the speech lands in front of it, with
    // blocks before and after. Its 71 rows exceed the 45 a page can hold, which forces a split.
    entries.insert(entries.begin() + 10, Entry("dialogue", {{"character", Ref("Mate")}, {"text", {{"text", Sentences(70)}}}}));
    return entries;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // pdftotext ends a page with a form feed. It has to go before the blank check, or a line
        // holding only that character would count as text.
        line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        // Only the outer spaces go, since -layout pads rows to their place on the page. Spaces
        // inside a row stay and are compared.
        lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
    }
    return lines;
}

// pdfinfo's value of one field.
std::string InfoField(const std::string& info, const std::string& key) {
    std::istringstream in(info);
    for (std::string line; std::getline(in, line);) {
        // The colon is part of the match and it must stand at the start of the line, so "Pages"
        // does not pick up the "Page size:" line.
        if (line.rfind(key + ":", 0) != 0) continue;
        const auto first = line.find_first_not_of(' ', key.size() + 1);
        // Skips the padding after the colon. A field without a value and a missing field both give
        // an empty string.
        return first == std::string::npos ? std::string() : line.substr(first);
    }
    return "";
}

TEST(PrintableScript, PopplerReadsEveryRowBackInOrder) {
    // The process id keeps test processes running at the same time from writing to the same file.
    const fs::path pdf = fs::temp_directory_path() / ("script-" + std::to_string(::getpid()) + ".pdf");
    const std::vector<Json> entries = EveryKind();
    PrintableScriptWriter::Write("The Harbour", entries, pdf.string());
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(pdf.string() + ".part"));

    // The layout is computed again from the same input and serves as the expectation. This test
    // thus compares the PDF with Paginate; whether the positions are right is left to the tests
    // above.
    const auto pages = PrintableScriptWriter::Paginate("The Harbour", entries);
    ASSERT_GT(pages.size(), 3u);
    const std::string info = Shell("pdfinfo " + Quote(pdf));
    EXPECT_EQ(InfoField(info, "Pages"), std::to_string(pages.size())) << info;
    EXPECT_EQ(InfoField(info, "Page size"), "612 x 792 pts (letter)") << info;
    EXPECT_EQ(InfoField(info, "Title"), "Manuscript") << info;
    EXPECT_EQ(InfoField(info, "Author"), "Quorvane") << info;
    const std::string fonts = Shell("pdffonts " + Quote(pdf));
    EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;

    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string page = std::to_string(p + 1);
        std::vector<std::string> expected;
        for (const Row& row : pages[p]) expected.push_back(row.text);
        // pdftotext counts pages from 1, hence p + 1, and the final "-" sends the text to standard
        // output. One page at a time, so a row on the wrong page fails even if the overall order
        // is right.
        EXPECT_EQ(Lines(Shell("pdftotext -layout -f " + page + " -l " + page + " " + Quote(pdf) + " -")), expected);
    }
    // The variable holds the path to copy to, and the copy has to come before the remove.
    if (const char* keep = std::getenv("QV_KEEP_SCRIPT")) fs::copy_file(pdf, keep, fs::copy_options::overwrite_existing);
    fs::remove(pdf);
}

// Compares bytes, so the writer's output may depend on nothing but its input: a creation time or a
// random id in the file would break this test.
TEST(PrintableScript, TheSamePdfEveryTime) {
    const std::vector<Json> entries = {
        Entry("scene", {{"scene", Ref("Harbour")}, {"actor1", Ref("Captain")}, {"camera", PlacedCamera()}}),
        Entry("dialogue", {{"character", Ref("Captain")}, {"expression", Ref("Happy")}, {"text", {{"text", "Ahoy there. All aboard!"}}}}),
        Entry("music", Json::object()),
        Entry("textPlate", {{"text", "The end."}}),
    };
    const fs::path pdf = fs::temp_directory_path() / ("golden-" + std::to_string(::getpid()) + ".pdf");
    PrintableScriptWriter::Write("Golden", entries, pdf.string());
    const fs::path golden = fs::path(QV_TEST_FIXTURES) / "script" / "golden.pdf";
    // Only the presence of the variable counts, so even the value 0 rewrites the golden file. In
    // such a run the comparison below sees the fresh copy and says nothing about the change.
    if (std::getenv("QV_WRITE_GOLDEN")) fs::copy_file(pdf, golden, fs::copy_options::overwrite_existing);
    EXPECT_EQ(ReadAll(pdf), ReadAll(golden)) << "regenerate with QV_WRITE_GOLDEN=1 after a deliberate change";
    fs::remove(pdf);
}

TEST(PrintableScript, AnUnwritablePlaceIsAnError) {
    // Write must not create missing folders. Types derived from std::runtime_error, such as
    // std::filesystem::filesystem_error, pass as well.
    EXPECT_THROW(PrintableScriptWriter::Write("T", {}, "/nonexistent-folder/x.pdf"), std::runtime_error);
}

} // namespace
} // namespace qv
