/*
 * Pins down the behaviour of the regex wrapper: compile errors, whole and partial matching,
 * groups, flags, repeated matches, replacement, escaping and empty input. Patterns are compiled in
 * the Regex constructor, and results come back as match objects whose offsets count bytes of the
 * UTF-8 subject. Bad patterns, bad replacement references and invalid UTF-8 are reported by
 * throwing RegexError, whereas a plain failure to match is an ordinary false or empty result.
 */
#include "engine/Regex.h"

#include <gtest/gtest.h>

using engine::Regex;
using engine::RegexError;

TEST(Regex, BadPatternThrowsWithOffset) {
    // In order: an unclosed group, an unclosed class, a repeat whose minimum exceeds its maximum,
    // a group name used twice, and a lone trailing backslash.
    for (const char* bad : {"(", "[a-", "a{2,1}", "(?<n>a)(?<n>b)", "\\"}) {
        try {
            Regex r(bad);
            ADD_FAILURE() << "compiled: " << bad;
        } catch (const RegexError& e) {
            EXPECT_NE(std::string(e.what()).find("offset"), std::string::npos) << e.what();
        }
    }
}

TEST(Regex, MatchNeedsTheWholeSubjectSearchDoesNot) {
    Regex r("[a-z]+");
    EXPECT_TRUE(r.Match("abc"));
    EXPECT_FALSE(r.Match("abc1"));
    EXPECT_FALSE(r.Match("1abc"));
    auto s = r.Search("12abc3");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Offset(), 2u);
    EXPECT_EQ(s->Length(), 3u);
    EXPECT_EQ(s->Text(), "abc");
    // From offset 5 only "3" is left of the subject, so the letters before it must not be found.
    EXPECT_FALSE(r.Search("12abc3", 5));
    EXPECT_FALSE(r.Search("abc", 10)); // a start past the end is no match, not a crash
}

TEST(Regex, GroupsCarryOffsetsAndUnmatchedGroupsAreMarked) {
    Regex r("(?<key>\\w+)=(\\d+)?(x)?");
    auto m = r.Search("  size=12");
    ASSERT_TRUE(m);
    // Entry 0 is the whole match, so three capture groups give four entries while GroupCount says
    // 3.
    ASSERT_EQ(m->groups.size(), 4u);
    EXPECT_EQ(r.GroupCount(), 3u);
    EXPECT_EQ(m->Group("key"), "size");
    EXPECT_EQ(m->groups[1].offset, 2u);
    EXPECT_EQ(m->Group(2), "12");
    // In "  size=12" the key starts at 2, the equals sign is at 6 and the digits start at 7.
    EXPECT_EQ(m->groups[2].offset, 7u);
    EXPECT_FALSE(m->groups[3].matched);
    EXPECT_EQ(m->Group(3), "");
    // Asking for a group the pattern lacks, by number or by name, gives empty text just as an
    // unmatched one does; the matched flag tells an unmatched group from an empty one.
    EXPECT_EQ(m->Group(9), "");
    EXPECT_EQ(m->Group("nope"), "");
}

TEST(Regex, FlagsChangeMatching) {
    struct Case {
        const char* pattern;
        uint32_t flags;
        const char* subject;
        bool found;
    } cases[] = {
        {"abc", Regex::None, "ABC", false},
        {"abc", Regex::IgnoreCase, "ABC", true},
        {"^b$", Regex::None, "a\nb\nc", false},
        {"^b$", Regex::Multiline, "a\nb\nc", true},
        {"a.b", Regex::None, "a\nb", false},
        {"a.b", Regex::DotAll, "a\nb", true},
        {"a b # comment", Regex::Extended, "ab", true},
        {"^\\w+$", Regex::None, "\xC3\xA9t\xC3\xA9", true},          // Unicode letters by default
        {"^\\w+$", Regex::AsciiClasses, "\xC3\xA9t\xC3\xA9", false},
        {"\xC3\xA9", Regex::IgnoreCase, "\xC3\x89", true},            // caseless beyond ASCII
    };
    for (auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern, c.flags).IsMatch(c.subject), c.found) << c.pattern << " on " << c.subject;
    }
}

TEST(Regex, FindAllIsNonOverlappingAndStepsOverEmptyMatchesByCharacter) {
    auto texts = [](const Regex& r, std::string_view s) {
        std::vector<std::string> out;
        for (auto& m : r.FindAll(s)) out.push_back(m.Text());
        return out;
    };
    // Matches start at 0 and 2; the single "a" left at 4 is too short for a third.
    EXPECT_EQ(texts(Regex("aa"), "aaaaa"), (std::vector<std::string>{"aa", "aa"}));
    // An empty match at 0 before "a", "xx" at 1, an empty one at 3 before "b", and a last one at
    // the end, 4.
    EXPECT_EQ(texts(Regex("x*"), "axxb"), (std::vector<std::string>{"", "xx", "", ""}));
    // The empty matches land between characters, never inside a multi-byte one.
    auto ms = Regex("").FindAll("\xC3\xA9" "a");
    ASSERT_EQ(ms.size(), 3u);
    EXPECT_EQ(ms[0].Offset(), 0u);
    EXPECT_EQ(ms[1].Offset(), 2u);
    EXPECT_EQ(ms[2].Offset(), 3u);
    EXPECT_TRUE(Regex("z").FindAll("abc").empty());
}

TEST(Regex, ReplaceWithReferencesAndCallback) {
    Regex r("(\\w)(\\d)");
    EXPECT_EQ(r.Replace("a1 b2 c3", "$2$1"), "1a 2b 3c");
    EXPECT_EQ(r.Replace("a1 b2 c3", "$2$1", false), "1a b2 c3");
    // The whole match "a1" is replaced, and the doubled dollar sign stands for one literal dollar.
    EXPECT_EQ(r.Replace("a1", "$$"), "$");
    EXPECT_EQ(Regex("(?<d>\\d)").Replace("x7", "[${d}]"), "x[7]");
    EXPECT_EQ(r.Replace("nothing here", "-"), "nothing here");
    // Results larger than the first guess of the output size.
    EXPECT_EQ(Regex("a").Replace("aaaa", std::string(100, 'b')), std::string(400, 'b'));
    EXPECT_EQ(r.Replace("a1 b2", [](const engine::RegexMatch& m) { return m.Group(2) + m.Group(2); }), "11 22");
    // The pattern has two groups. A reference to a ninth throws here, unlike Group(9) on a match,
    // which is just empty.
    EXPECT_THROW(r.Replace("a1", "$9"), RegexError);
}

TEST(Regex, InvalidUtf8SubjectThrows) {
    // The literal is split because a hex escape takes all hex digits that follow it, and "a" is
    // one.
    EXPECT_THROW(Regex("a").Search("\xFF" "a"), RegexError);
}

TEST(Regex, EscapeMakesEveryCharacterLiteral) {
    std::string text = "a.b*c(d)[e]{f}\\g^h$i|j?k+l-m#n o/p\xC3\xA9";
    // Extended mode skips bare spaces and starts a comment at a bare "#", so Escape has to cover
    // those two as well as the usual operators.
    Regex r(Regex::Escape(text), Regex::Extended);
    EXPECT_TRUE(r.Match(text));
    // Differs from the text in its first dot alone, which an unescaped dot would still match.
    EXPECT_FALSE(r.IsMatch("aXb*c(d)[e]{f}\\g^h$i|j?k+l-m#n o/p\xC3\xA9"));
}

TEST(Regex, EmptySubjects) {
    EXPECT_TRUE(Regex("a*").Match(""));
    // A default string_view has a null data pointer; it must behave as an empty subject.
    EXPECT_FALSE(Regex("a").Search(std::string_view()));
    EXPECT_EQ(Regex("a").Replace(std::string_view(), "b"), "");
}
