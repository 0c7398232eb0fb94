/*
 * Checks the small value helpers: ASCII case conversion and ordinal string tests, device grading,
 * timing and dictionary building. Strings go in as plain bytes and are compared byte for byte. Raw
 * device figures turn into a grade per part, these into one overall grade, and that into a frame
 * rate and a resolution. The stopwatch hands its line to a callback when it is disposed of, and
 * the dictionary builder takes a key function that may give no key.
 */
#include "avatarclient/helpers/DovinaSystemInfo.h"
#include "avatarclient/helpers/EnumerableExtensions.h"
#include "avatarclient/helpers/SafeSelection.h"
#include "avatarclient/helpers/StopwatchLogger.h"
#include "avatarclient/helpers/StringUtils.h"

#include <gtest/gtest.h>

#include <thread>

namespace qv {
namespace {

using Grade = DovinaSystemGrade;

TEST(StringUtils, CaseChangesOnlyAsciiLettersOfAnyLength) {
    EXPECT_EQ(StringUtils::ToLowerFast("Hips_Scale"), "hips_scale");
    // Bytes above 0x7F pass through unchanged, so a UTF-8 sequence is never split or altered; only
    // the letters around it change.
    EXPECT_EQ(StringUtils::ToUpperFast("abc\xC3\xA0"), "ABC\xC3\xA0");
    EXPECT_EQ(StringUtils::ToUpperFast("\xE2\x82\xAC-z"), "\xE2\x82\xAC-Z");
    const std::string longName(1500, 'Q');
    EXPECT_EQ(StringUtils::ToLowerFast(longName), std::string(1500, 'q'));
    EXPECT_EQ(StringUtils::ToLowerFast(""), "");
    // Walks the whole 256-entry table: 'A' (65) must map to 97, while '[' (91) stays 91. The cast
    // to unsigned char matters because a signed char would turn entry 200 into -56.
    for (int c = 0; c < 256; ++c) {
        const bool upper = c >= 'A' && c <= 'Z';
        EXPECT_EQ(static_cast<unsigned char>(StringUtils::TO_LOWERCASE()[static_cast<std::size_t>(c)]), upper ? c + 32 : c);
    }
}

TEST(StringUtils, OrdinalTests) {
    EXPECT_TRUE(StringUtils::FastContains("spine_physics", "physics"));
    // An empty needle counts as not found, unlike std::string::find, which reports it at position
    // 0. FastStartsWith follows the same rule below.
    EXPECT_FALSE(StringUtils::FastContains("abc", ""));
    EXPECT_FALSE(StringUtils::FastContains("ab", "abc"));
    EXPECT_TRUE(StringUtils::FastContains(std::string(2000, 'a') + "_vertex_12", "_vertex_"));
    EXPECT_TRUE(StringUtils::FastEndsWith("glasses_L", "_L"));
    EXPECT_FALSE(StringUtils::FastEndsWith("glasses_L", "_l"));
    EXPECT_FALSE(StringUtils::FastStartsWith("Head", "head"));
    EXPECT_TRUE(StringUtils::FastStartsWith("Head", "He"));
    EXPECT_FALSE(StringUtils::FastStartsWith("He", ""));
    EXPECT_TRUE(StringUtils::FastEndsWith(std::string(3000, 'x'), std::string(1200, 'x')));
}

TEST(DovinaSystemInfo, GradesFromTheDevicesFigures) {
    // A figure of 0 gives B while 300 gives F, so zero does not rank as the smallest amount of
    // memory.
    EXPECT_EQ(DovinaSystemInfo::GPUGradeFor(0), Grade::B);
    EXPECT_EQ(DovinaSystemInfo::GPUGradeFor(300), Grade::F);
    EXPECT_EQ(DovinaSystemInfo::GPUGradeFor(768), Grade::B);
    EXPECT_EQ(DovinaSystemInfo::GPUGradeFor(2048), Grade::S);
    // The lower bound of a grade is inclusive: 4095 is still A and 4096 is already S.
    EXPECT_EQ(DovinaSystemInfo::MemoryGradeFor(4095), Grade::A);
    EXPECT_EQ(DovinaSystemInfo::MemoryGradeFor(4096), Grade::S);
    // A negative amount is graded B, although the small positive 511 gets F.
    EXPECT_EQ(DovinaSystemInfo::MemoryGradeFor(-1), Grade::B);
    EXPECT_EQ(DovinaSystemInfo::MemoryGradeFor(511), Grade::F);
    EXPECT_EQ(DovinaSystemInfo::ProcessorGradeFor(0, 4), Grade::S);
    EXPECT_EQ(DovinaSystemInfo::ProcessorGradeFor(1800, 1), Grade::B);
    // One weak part pulls the total down without deciding it alone: S, S and F give B, which then
    // yields 30 frames and a resolution of 750.
    const Grade grade = DovinaSystemInfo::GradeFor(Grade::S, Grade::S, Grade::F);
    EXPECT_EQ(grade, Grade::B);
    EXPECT_EQ(DovinaSystemInfo::RecommendedFPSFor(grade), 30);
    EXPECT_EQ(DovinaSystemInfo::RecommendedResolutionFor(grade), 750);
    EXPECT_EQ(DovinaSystemInfo::RecommendedFPSFor(Grade::F), 10);
    EXPECT_EQ(DovinaSystemInfo::RecommendedResolutionFor(Grade::C), 375);
    EXPECT_EQ(DovinaSystemInfo::DumpFor({4096, 0, 0, 4}),
              "[System Grades]\nMemory Grade : S(4096)\nGPU Grade : B(0)\nProcessor Grade : S(0 * 4)");
    EXPECT_GT(DovinaSystemInfo::ThisDevice().systemMemoryMB, 0);
    EXPECT_NE(DovinaSystemInfo::Grade(), Grade::Unknown);
}

TEST(StopwatchLogger, WritesOneLineWhenAskedTo) {
    // Seconds are rounded to two decimals, so 3.456 prints as 3.46, while the milliseconds are
    // printed whole.
    EXPECT_EQ(StopwatchLogger::FormatLine("Create Context", 12, 3.456, 87), "Create Context : 12ms (3.46s) + #87");
    std::vector<std::string> lines;
    {
        // The callback holds lines by reference, so lines is declared outside this block and
        // outlives the watch. Two calls of Dispose and the end of the scope must still give a
        // single line.
        auto watch = StopwatchLogger::Create("Timed", [&](const std::string& line) { lines.push_back(line); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(watch->ElapsedMilliseconds(), 5);
        watch->Dispose();
        watch->Dispose();
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Timed : ")) << lines[0];
    // Without a callback the watch still measures time.
    auto quiet = StopwatchLogger::Create("Quiet");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(quiet->ElapsedMilliseconds(), 2);
}

TEST(EnumerableExtensions, SkipsMissingKeysAndKeepsTheLastOfRepeatedOnes) {
    struct Item {
        std::optional<std::string> key;
        int n;
    };
    const std::vector<Item> items{{"a", 1}, {std::nullopt, 2}, {"a", 3}};
    // The item without a key is skipped and the later "a" replaces the earlier one, so three items
    // leave one entry with n equal to 3.
    auto map = EnumerableExtensions::ToSafeDictionary<std::string, Item>(&items, [](const Item& i) { return i.key; });
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("a").n, 3);
    const std::vector<Item>* none = nullptr;
    // A null source gives an empty map. The extra parentheses keep the commas of the template
    // arguments from splitting the macro's argument.
    EXPECT_TRUE((EnumerableExtensions::ToSafeDictionary<std::string, Item>(none, [](const Item& i) { return i.key; }).empty()));
    EXPECT_EQ(SafeSelection::activeSceneObject(), nullptr);
}

} // namespace
} // namespace qv
