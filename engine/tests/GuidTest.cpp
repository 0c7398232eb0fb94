/*
 * Checks parsing, formatting, generation, ordering and hashing of Guid values. One fixed byte
 * sequence is the reference: the accepted spellings must parse to it, and formatting it must give
 * the expected texts, which parse back to the same value. Rejected text must also leave the output
 * argument as it was.
 */
#include "engine/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>

using engine::Guid;

namespace {

// The bytes stand in the order in which the text prints them, first digit pair first, with no
// group reversed. The rising and falling halves make a swapped byte or group show up.
const Guid::Bytes kBytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                            0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

}  // namespace

TEST(Guid, ParsesEveryStandardForm) {
    // The forms are bare digits, hyphenated groups, those groups in braces or parentheses, and the
    // X form of hexadecimal fields. Letter case may mix, whitespace may surround the text, and the
    // X form may also have spaces between its fields.
    const char* good[] = {
        "0123456789abcdeffedcba9876543210",
        "0123456789ABCDEFFEDCBA9876543210",
        "01234567-89ab-cdef-fedc-ba9876543210",
        "01234567-89AB-cdef-FEDC-ba9876543210",
        "{01234567-89ab-cdef-fedc-ba9876543210}",
        "(01234567-89ab-cdef-fedc-ba9876543210)",
        "{0x01234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}",
        "{0X01234567,0X89AB,0XCDEF,{0XFE,0XDC,0XBA,0X98,0X76,0X54,0X32,0X10}}",
        "{0x01234567, 0x89ab, 0xcdef, { 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10 } }",
        "  01234567-89ab-cdef-fedc-ba9876543210\t\r\n",
        "\n{01234567-89ab-cdef-fedc-ba9876543210} ",
    };
    for (const char* text : good) {
        Guid g;
        ASSERT_TRUE(Guid::TryParse(text, g)) << text;
        EXPECT_EQ(g.ToBytes(), kBytes) << text;
    }
    // The X form's fields may be written with fewer digits.
    Guid g;
    // Short fields are padded on the left to their full width: 0x1 fills eight digits, 0x2 and 0x3
    // four each, and the remaining fields two each.
    ASSERT_TRUE(Guid::TryParse("{0x1,0x2,0x3,{0x4,0x5,0x6,0x7,0x8,0x9,0xa,0xb}}", g));
    EXPECT_EQ(g.ToString('N'), "00000001000200030405060708090a0b");
}

TEST(Guid, RejectsMalformedText) {
    // Each entry breaks one of the forms: wrong digit counts, misplaced or foreign separators,
    // unmatched or doubled brackets, whitespace inside, signs, trailing text, or X fields that are
    // missing, too many or too wide.
    const char* bad[] = {
        "",
        "   ",
        "0123456789abcdeffedcba987654321",    // 31 digits
        "0123456789abcdeffedcba98765432100",  // 33 digits
        "0123456789abcdeffedcba987654321g",
        "01234567-89ab-cdef-fedc-ba987654321",
        "01234567-89abc-def-fedc-ba9876543210",
        "01234567_89ab_cdef_fedc_ba9876543210",
        "0123456789ab-cdef-fedc-ba9876543210--",
        "{01234567-89ab-cdef-fedc-ba9876543210)",
        "(01234567-89ab-cdef-fedc-ba9876543210}",
        "{01234567-89ab-cdef-fedc-ba9876543210",
        "{{01234567-89ab-cdef-fedc-ba9876543210}}",
        "01234567 89ab cdef fedc ba9876543210",
        "01234567-89ab-cdef-fedc-ba98765432 0",
        "+1234567-89ab-cdef-fedc-ba9876543210",
        "{01234567-89ab-cdef-fedc-ba9876543210}x",
        "{0x01234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32}}",        // seven bytes
        "{0x01234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10,0x0}}",
        "{0x012345678,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}",  // nine digits
        "{0x01234567,0x89abc,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}",
        "{0x01234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x100}}",
        "{01234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}",    // no 0x
        "{0x,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}",
        "{0x01234567,0x89ab,0xcdef,0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}",
        "{0x01234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}",
        "{0x01234567;0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}",
        "{0x01234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}}",
        "{0x-1234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}",
    };
    // A non-empty starting value makes it visible if a failed parse clears the output or writes
    // part of it.
    const Guid before(kBytes);
    for (const char* text : bad) {
        Guid g = before;
        EXPECT_FALSE(Guid::TryParse(text, g)) << text;
        EXPECT_EQ(g, before) << "output changed on failure: " << text;
    }
}

TEST(Guid, FormatsInLowerCaseAndRoundTrips) {
    const Guid g(kBytes);
    struct Case {
        char format;
        const char* text;
    } cases[] = {
        {'N', "0123456789abcdeffedcba9876543210"},
        {'D', "01234567-89ab-cdef-fedc-ba9876543210"},
        {'B', "{01234567-89ab-cdef-fedc-ba9876543210}"},
        {'P', "(01234567-89ab-cdef-fedc-ba9876543210)"},
        {'X', "{0x01234567,0x89ab,0xcdef,{0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10}}"},
        {'d', "01234567-89ab-cdef-fedc-ba9876543210"},
    };
    // The lower-case 'd' row expects the same text as 'D', so that format letter is accepted in
    // either case.
    for (const auto& c : cases) {
        EXPECT_EQ(g.ToString(c.format), c.text);
        Guid back;
        ASSERT_TRUE(Guid::TryParse(g.ToString(c.format), back)) << c.format;
        EXPECT_EQ(back, g);
    }
    // With no argument the hyphenated form is used, the 'D' row at index 1.
    EXPECT_EQ(g.ToString(), cases[1].text);
    EXPECT_THROW((void)g.ToString('Q'), std::invalid_argument);
    EXPECT_EQ(Guid::Empty().ToString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, NewGuidIsRandomVersionFour) {
    // The two containers exercise different operators: the unordered set relies on the hash and
    // equality, the ordered one on less-than. Both must count all 2000 values as distinct.
    std::unordered_set<Guid> seen;
    std::set<Guid> ordered;
    for (int i = 0; i < 2000; ++i) {
        Guid g = Guid::NewGuid();
        EXPECT_FALSE(g.IsEmpty());
        // The high four bits of byte 6 hold the version, 4 for random values.
        EXPECT_EQ(g.ToBytes()[6] >> 4, 4);
        // The top two bits of byte 8 are binary 10, the standard variant, so the shifted value is
        // 2.
        EXPECT_EQ(g.ToBytes()[8] >> 6, 2);
        // Index 14 is the first digit of the third group: 8 digits, a hyphen, 4 digits and a
        // hyphen come before it.
        EXPECT_EQ(g.ToString()[14], '4');
        seen.insert(g);
        ordered.insert(g);
    }
    EXPECT_EQ(seen.size(), 2000u);
    EXPECT_EQ(ordered.size(), 2000u);
}

TEST(Guid, ComparisonAndHash) {
    Guid a, b;
    ASSERT_TRUE(Guid::TryParse("00000000-0000-0000-0000-000000000001", a));
    ASSERT_TRUE(Guid::TryParse("00000000-0000-0000-0000-000000000002", b));
    EXPECT_LT(a, b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(Guid::Empty().IsEmpty());
    EXPECT_EQ(Guid(), Guid::Empty());
    // Unequal values may in general share a hash; this only expects that these two, which differ
    // in the last byte, do not.
    EXPECT_NE(std::hash<Guid>{}(a), std::hash<Guid>{}(b));
    // Equal values must hash alike for unordered containers to find them, so a copy rebuilt from
    // the bytes is compared.
    EXPECT_EQ(std::hash<Guid>{}(a), std::hash<Guid>{}(Guid(a.ToBytes())));
}
