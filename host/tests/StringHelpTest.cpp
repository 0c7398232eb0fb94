/*
 * Pins the exact results of the text helpers and of the deterministic hash, largely through tables
 * of inputs and expected outputs. Each test builds its own inputs and shares no variables with the
 * others. Non-ASCII text is spelled as byte escapes or universal character names, so the
 * expectations do not depend on the encoding of the source. The hash is compared with a second
 * implementation written inside its test, and with one fixed number that would expose a mistake
 * made in both.
 */
#include "host/helpers/StringHelp.h"
#include "host/helpers/HashCodeHelp.h"

#include "engine/Regex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using qv::HashCodeHelp;
using qv::StringHelp;

// In these cases ASCII letters, digits and hyphens survive, while dots, slashes, underscores,
// spaces and accented letters vanish. Empty input gives no value, but three spaces give an empty
// string, so the two results must stay distinct. One literal is split before its 1 because the hex
// escape would otherwise take in that digit.
TEST(StringHelp, CleanFileName) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"", std::nullopt},
        {"   ", ""},
        {"My_File.v2 - copy", "MyFilev2-copy"},
        {"Caf\xC3\xA9-\xE6\x97\xA5" "1", "Caf-1"},
        {"../etc/passwd", "etcpasswd"},
        {"AZaz09-", "AZaz09-"},
    };
    for (auto& c : cases) EXPECT_EQ(StringHelp::CleanFileName(c.in), c.out) << c.in;
}

// Surrounding whitespace is accepted, and so are spaces after the commas of the nested 0x form.
// There a byte may have one digit (0xe) but not three: 0x0e0 is 224 and would fit a byte, yet it
// is refused.
TEST(StringHelp, IsGuid) {
    struct Case {
        const char* text;
        bool guid;
    } cases[] = {
        {"0f8fad5bd9cb469fa16570867728950e", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", true},
        {"(0f8fad5b-d9cb-469f-a165-70867728950e)", true},
        {"  0f8fad5b-d9cb-469f-a165-70867728950e\n", true},
        {"{0x0f8fad5b,0xd9cb,0x469f,{0xa1,0x65,0x70,0x86,0x77,0x28,0x95,0x0e}}", true},
        {"{0x0f8fad5b, 0xd9cb, 0x469f, {0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0xe}}", true},
        {"", false},
        {"not a guid", false},
        {"0f8fad5bd9cb469fa16570867728950", false},   // 31 digits
        {"0f8fad5bd9cb469fa16570867728950g", false},
        {"0f8fad5b-d9cb-469f-a16570867728950e", false},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e)", false},
        {"{0f8fad5bd9cb469fa16570867728950e}", false}, // braces only around the hyphenated form
        {"0f8fad5b-d9cb-469f-a165-70867728950e-", false},
        {"{0x0f8fad5b,0xd9cb,0x469f,{0xa1,0x65,0x70,0x86,0x77,0x28,0x95}}", false},
        {"{0x0f8fad5b,0xd9cb,0x469f,{0xa1,0x65,0x70,0x86,0x77,0x28,0x95,0x0e0}}", false},
    };
    for (auto& c : cases) EXPECT_EQ(StringHelp::IsGuid(c.text), c.guid) << c.text;
}

TEST(StringHelp, InsertIntoStringWithPattern) {
    // Declarations get the text after their fourth character, uses after their first.
    engine::Regex declaration("decl \\w+");
    engine::Regex use("x\\w+");
    // The match "decl abc" is cut after "decl" and "xyz" after "x", which gives "declP abc" and
    // "xPyz".
    EXPECT_EQ(StringHelp::InsertIntoStringWithPattern("decl abc; use xyz; xyz", "P", declaration, use),
              "declP abc; use xPyz; xPyz");
    // Uses are replaced first; a declaration whose text they changed is no longer found.
    EXPECT_EQ(StringHelp::InsertIntoStringWithPattern("uniform _Tex; _Tex", "P", engine::Regex("uniform _\\w+"),
                                                      engine::Regex("_\\w+")),
              "uniform _PTex; _PTex");
    EXPECT_EQ(StringHelp::InsertIntoStringWithPattern("nothing", "P", declaration, use), "nothing");
    // Insertion points count characters, not bytes.
    EXPECT_EQ(StringHelp::InsertIntoStringWithPattern("\xC3\xA9t\xC3\xA9", "|", engine::Regex("^$"), engine::Regex("\\w+")),
              "\xC3\xA9|t\xC3\xA9");
    // The declaration match "ab" has two characters, so there is no place after a fourth one and
    // the call throws instead of clamping.
    EXPECT_THROW(StringHelp::InsertIntoStringWithPattern("ab", "x", engine::Regex("ab"), engine::Regex("^$")),
                 std::out_of_range);
}

TEST(StringHelp, AllocUTF8StringIsZeroTerminated) {
    std::string text = "h\xC3\xA9llo";
    char* p = StringHelp::AllocUTF8String(text);
    EXPECT_EQ(std::strlen(p), text.size());
    // Comparing size() + 1 bytes takes in the terminator as well as the text.
    EXPECT_EQ(std::memcmp(p, text.data(), text.size() + 1), 0);
    // The buffer belongs to the caller and is released with std::free, not delete[].
    std::free(p);
    char* empty = StringHelp::AllocUTF8String("");
    EXPECT_EQ(empty[0], '\0');
    std::free(empty);
}

TEST(StringHelp, SmallTextHelpers) {
    // Empty pieces between separators are not counted: "a\n\n\nb\n" has two lines, and separators
    // alone give 0.
    struct Lines {
        const char* text;
        int count;
    } lines[] = {{"", 0}, {"a", 1}, {"a\nb", 2}, {"a\n\n\nb\n", 2}, {"\n\n", 0}, {"\nab\n", 1}};
    for (auto& c : lines) EXPECT_EQ(StringHelp::CountLines(c.text, '\n'), c.count) << c.text;

    // The text is cut at the first digit, so the b after 12 goes too and "7up" leaves nothing.
    EXPECT_EQ(StringHelp::StripDigits("Actor12b"), "Actor");
    EXPECT_EQ(StringHelp::StripDigits("Actor"), "Actor");
    EXPECT_EQ(StringHelp::StripDigits("7up"), "");

    EXPECT_EQ(StringHelp::UppercaseFirst(""), "");
    EXPECT_EQ(StringHelp::UppercaseFirst("hello world"), "Hello world");
    EXPECT_EQ(StringHelp::UppercaseFirst("1st"), "1st");
    // The first character is two bytes long here and is still raised as a whole; the later é keeps
    // its case.
    EXPECT_EQ(StringHelp::UppercaseFirst("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
}

TEST(HashCodeHelp, DeterministicValues) {
    // h1 and h2 take alternate code units; a single unit leaves h2 at its start value.
    auto reference = [](std::u16string_view s) {
        // Unsigned arithmetic makes the multiplications wrap in a defined way; the sum becomes
        // signed only at the end.
        uint32_t h1 = 352654597u, h2 = 352654597u;
        for (size_t i = 0; i < s.size(); ++i) (i % 2 ? h2 : h1) = ((i % 2 ? h2 : h1) * 33u) ^ s[i];
        return static_cast<int32_t>(h1 + h2 * 1566083941u);
    };
    EXPECT_EQ(HashCodeHelp::GetDeterministicHashCode("abc"), -320589142);
    EXPECT_EQ(HashCodeHelp::GetDeterministicHashCode("a"),
              static_cast<int32_t>(((352654597u * 33u) ^ 'a') + 352654597u * 1566083941u));
    EXPECT_EQ(HashCodeHelp::GetDeterministicHashCode(""), static_cast<int32_t>(352654597u + 352654597u * 1566083941u));
    for (const char* text : {"ab", "abcd", "Hello, world", "voice line 17"}) {
        // Widening char by char is right only for ASCII, so the non-ASCII cases below pass UTF-16
        // literals instead.
        std::string s = text;
        EXPECT_EQ(HashCodeHelp::GetDeterministicHashCode(s), reference(std::u16string(s.begin(), s.end()))) << text;
    }
    // UTF-8 is hashed as UTF-16 code units: é is one unit, an emoji two.
    EXPECT_EQ(HashCodeHelp::GetDeterministicHashCode("\xC3\xA9"), reference(u"\u00E9"));
    EXPECT_EQ(HashCodeHelp::GetDeterministicHashCode("a\xF0\x9F\x98\x80"), reference(u"a\U0001F600"));
    // A byte that is not valid UTF-8 counts as the single unit U+FFFD.
    EXPECT_EQ(HashCodeHelp::GetDeterministicHashCode("a\xFF" "b"), reference(u"a\uFFFDb"));
}
