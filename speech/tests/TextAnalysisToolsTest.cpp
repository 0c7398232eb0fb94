#include "speech/RecordingMachineBase.h"
#include "speech/TextAnalysisTools.h"

#include <gtest/gtest.h>


namespace qv {
namespace {

TEST(TextAnalysisTools, NumbersAreSpelledInEnglish) {
    const struct {
        std::u16string word;
        std::u16string words;
    } cases[] = {
        {u"0", u"zero"},
        {u"7", u"seven"},
        {u"19", u"nineteen"},
        {u"20", u"twenty"},
        {u"21", u"twenty-one"},
        {u"100", u"one hundred "},
        {u"105", u"one hundred and five"},
        {u"1234", u"one thousand two hundred and thirty-four"},
        {u"2000000000", u"two billion "},
        {u"3000000005", u"three billion and five"},
        {u"1000000", u"one million "},
        {u"-12", u"minus twelve"},
        {u"+5", u"five"},
        {u"12a", u"12a"},
        {u"", u""},
        {u"-", u"-"},
        {u"9223372036854775808", u"9223372036854775808"},  // one past the largest
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextAnalysisTools::numberToWords(c.word), c.words);
    }
    // The most negative number has no positive twin; its words still come out.
    const std::u16string lowest = TextAnalysisTools::numberToWords(u"-9223372036854775808");
    EXPECT_EQ(lowest.rfind(u"minus nine billion", 0), 0u);
    EXPECT_TRUE(lowest.ends_with(u"eight hundred and eight"));
}

TEST(TextAnalysisTools, SyllablesOfWordsAndTexts) {
    const struct {
        std::u16string text;
        std::int32_t inWord;  // CountSyllablesInWord, -1 when not one word
        std::int32_t inText;  // CountSyllables
    } cases[] = {
        {u"hello", 2, 2},
        {u"one", 1, 1},      // the final e goes
        {u"the", 0, 0},      // and can leave nothing
        {u"boxes", 1, 1},    // "es" takes one off
        {u"es", 1, 1},       // too short for the "es" rule
        {u"e", 1, 1},        // too short for either
        {u"there.", 3, 3},   // the full stop counts and keeps the e
        {u"21", 3, 3},       // twenty-one: e, y, o, and the final e off
        {u"HELLO", 0, 1},    // only lower-case vowels count; the length floor gives 1
        {u"hello world", -1, 3},
        {u"hi, there.", -1, 5},
        {u"", 0, 0},
        {u"b c d f g h j k", -1, 3},  // no vowels: a quarter of 15 characters
    };
    for (const auto& c : cases) {
        if (c.inWord >= 0) {
            EXPECT_EQ(TextAnalysisTools::CountSyllablesInWord(c.text), c.inWord);
        }
        EXPECT_EQ(TextAnalysisTools::CountSyllables(c.text), c.inText);
    }
}

TEST(TextAnalysisTools, EstimatesAtTheRecordingRate) {
    const std::int32_t rate = RecordingMachineBase::SYLLABLES_PER_MINUTE;
    const struct {
        std::u16string text;
        float seconds;
    } cases[] = {
        {u"hello world", 1.2f},  // (3 + 1) / (200 / 60)
        {u"", 0.3f},
        {u"HELLO", 0.9f},        // lower-cased first: 2 syllables
        {u"hi, there.", 1.8f},
        {u"I have 2 cats", 1.5f},  // i, have, two, cats: one each; the floor is 3
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(TextAnalysisTools::EstimateTextLength(c.text, rate), c.seconds, 1e-5f);
    }
    EXPECT_NEAR(TextAnalysisTools::EstimateTextLength(u"hello world", 60), 4.0f, 1e-5f);
}

TEST(TextAnalysisTools, WordsSplitAtWhiteSpaceAndDropOtherMarks) {
    using Words = std::vector<std::u16string>;
    EXPECT_EQ(TextAnalysisTools::NextWord(u""), Words{});
    EXPECT_EQ(TextAnalysisTools::NextWord(u"a b"), (Words{u"a", u"b"}));
    EXPECT_EQ(TextAnalysisTools::NextWord(u"a  b "), (Words{u"a", u"", u"b", u""}));
    EXPECT_EQ(TextAnalysisTools::NextWord(u"don't-stop; now!"), (Words{u"dontstop", u"now!"}));
    // Letters and white space of other scripts are letters and white space.
    EXPECT_EQ(TextAnalysisTools::NextWord(u"caf\u00e9\u00a0\u043c\u0438\u0440"), (Words{u"caf\u00e9", u"\u043c\u0438\u0440"}));
    EXPECT_EQ(TextAnalysisTools::NextWord(u"\u2003x"), (Words{u"", u"x"}));
}

TEST(TextAnalysisTools, TheUnusedCounts) {
    EXPECT_EQ(TextAnalysisTools::CountWords(u"one two, three"), 3);
    EXPECT_EQ(TextAnalysisTools::CountWords(u"ab"), 0);
    EXPECT_EQ(TextAnalysisTools::CountWords(u"a ,"), 2);
    EXPECT_EQ(TextAnalysisTools::minimumSyllables(u"hello world"), 2);
    EXPECT_TRUE(TextAnalysisTools::isPausingPunctuation(u'?'));
    EXPECT_FALSE(TextAnalysisTools::isPausingPunctuation(u';'));
}

} // namespace
} // namespace qv
