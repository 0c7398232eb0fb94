// The text plate's inline commands, its text cleaning and its length and size rules.
#include "staging/PlateTextCommands.h"
#include "manuscript/ReplaceBlitShader.h"
#include "staging/TextPlateInstruction.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// One input with what is expected from it. A duration of -1 means that no valid time was given,
// while 0 is a real value.
struct CommandCase {
    const char* text;
    const char* shown;
    float duration;
    bool animated;
    bool black;
};

// Runs the test below once for each case, so a failure names the one input that broke.
class PlateCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(PlateCommands, AreReadAndTakenOutAtTheirPlace) {
    const CommandCase& c = GetParam();
    const PlateTextCommands read = PlateTextCommands::Read(c.text);
    EXPECT_EQ(read.text, c.shown);
    EXPECT_FLOAT_EQ(read.userDuration, c.duration);
    EXPECT_EQ(read.animated, c.animated);
    EXPECT_EQ(read.blackText, c.black);
}

// A command goes together with its number: "/settime 4" leaves no trace in "Hello world ". A word
// that is no number stays, as the x after "/settime" does, and the duration is then -1. The
// expected texts keep a space after each word and sometimes one where a command stood, so the
// spaces are part of the check.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlateCommands,
    ::testing::Values(CommandCase{"Hello /settime 4 world", "Hello world ", 4.0f, false, false},
                      // The number right after the command goes, not the same digits earlier on.
                      CommandCase{"Room 4B /settime 4", "Room 4B ", 4.0f, false, false},
                      CommandCase{"Take 2 /settime 2", "Take 2 ", 2.0f, false, false},
                      CommandCase{"The end /settime", "The end ", -1.0f, false, false},
                      CommandCase{"/settime x", "x ", -1.0f, false, false},
                      CommandCase{"/settime 0", "", 0.0f, false, false},
                      // No exact command word: the first word is no duration.
                      CommandCase{"5 apples /settime.", "5 apples . ", -1.0f, false, false},
                      CommandCase{"Fade 3 /transparent 3 out", "Fade 3 out ", -1.0f, false, false},
                      CommandCase{"/animated Credits /animated", "Credits ", -1.0f, true, false},
                      CommandCase{"Ink /textColor black here", "Ink here ", -1.0f, false, true},
                      CommandCase{"Hi /old there /fadeinb 2 now", "Hi  there   now ", -1.0f, false, false},
                      CommandCase{"/fadeinw 2.5 /settime 1.5 Go", "  Go ", 1.5f, false, false}));

TEST(PlateCommandNumbers, OnlyFiniteDecimalsWithinAFloat) {
    // Unknown commands stay in the text and runs of spaces shrink to one. Case matters: "/Old"
    // stays here, while "/old" is taken out in the cases above.
    EXPECT_EQ(ReplaceBlitShader::CleanTextFromCommands("/Old /unknown a  b"), "/Old /unknown a b ");
    EXPECT_EQ(ReplaceBlitShader::ParseFloat(" 4.5 "), std::optional<float>(4.5f));
    // The whole word must be a number, so "4B" does not give 4. 1e300 is finite as a double but
    // too large for a float, and 1e999 is too large for either.
    for (const char* word : {"", "4B", "nan", "inf", "-inf", "0x10", "1e999", "1e300"}) {
        EXPECT_FALSE(ReplaceBlitShader::ParseFloat(word)) << word;
    }
}

TEST(TextPlateLength, FollowsTheCharacterCount) {
    // The time per character falls as the text grows: 99 ms each at 10 characters, about 90 at 100
    // and 50 at 1000.
    EXPECT_EQ(TextPlateInstruction::CharacterTimeMS(10), 990);
    EXPECT_EQ(TextPlateInstruction::CharacterTimeMS(100), 9048);
    EXPECT_EQ(TextPlateInstruction::CharacterTimeMS(1000), 50000);
    EXPECT_EQ(TextPlateInstruction::CharacterTimeMS(0), 0);
}

TEST(TextPlateText, CountsUtf16UnitsAndDropsArabicVowelMarks) {
    // The closing space counts as well. An Arabic letter is one unit although it takes two bytes
    // in UTF-8, and the emoji is two because it needs a surrogate pair.
    EXPECT_EQ(TextPlateInstruction::CharacterCount("abc "), 4);
    EXPECT_EQ(TextPlateInstruction::CharacterCount("\u0645\u0631\u062D\u0628\u0627"), 5);
    EXPECT_EQ(TextPlateInstruction::CharacterCount("\U0001F600"), 2);
    // "kataba" with its three fathas: the marks go, the letters stay in their order.
    EXPECT_EQ(TextPlateInstruction::ShapeRightToLeft("\u0643\u064E\u062A\u064E\u0628\u064E"), "\u0643\u062A\u0628");
    EXPECT_EQ(TextPlateInstruction::ShapeRightToLeft("Plain text"), "Plain text");
}

TEST(TextPlateAlignment, MapsEveryNameAndFallsBackToTheMiddle) {
    // "middle" is expected to give the same anchor as "center".
    const std::pair<const char*, TextAnchor> table[] = {
        {"top_left", TextAnchor::UpperLeft},       {"top_center", TextAnchor::UpperCenter},
        {"top_right", TextAnchor::UpperRight},     {"left", TextAnchor::MiddleLeft},
        {"center", TextAnchor::MiddleCenter},      {"right", TextAnchor::MiddleRight},
        {"bottom_left", TextAnchor::LowerLeft},    {"bottom_center", TextAnchor::LowerCenter},
        {"bottom_right", TextAnchor::LowerRight},  {"middle", TextAnchor::MiddleCenter},
        {"", TextAnchor::MiddleCenter}};
    // The name is printed on failure, since the loop would otherwise not show which row is wrong.
    for (const auto& [name, anchor] : table) EXPECT_EQ(TextPlateInstruction::AnchorFor(name), anchor) << name;
}

} // namespace
} // namespace qv
