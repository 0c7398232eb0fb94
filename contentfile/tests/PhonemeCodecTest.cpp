/*
 * Checks the protocol buffer form of phoneme lists against exact bytes, in both directions. A list
 * is a run of length-delimited records under field 1, each with a start and an end as 32-bit
 * floats and an optional symbol. The tests pin what is written, then give the reader foreign
 * fields, reordered fields and cut input. A result without a value means that no record was found,
 * while truncated input throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "contentfile/ProtocolBufferHelp.h"
#include "contentfile/tests/QcfTestUtil.h"

namespace qv {
namespace {

using test::Hex;
using P = ProtocolBufferHelp;

// Reads a whole fixture as raw bytes. A file that can't be opened gives an empty vector, which
// then shows up as a failed comparison.
std::vector<std::uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PhonemeCodec, GoldenRecords) {
    struct Case {
        PhonemeContainer phoneme;
        const char* hex;
    };
    // In the first case 0A opens the record and 0E says that 14 bytes follow: 0D and 15 tag the
    // two floats (5 bytes each), and 1A 02 leads the two letters (4 bytes). Times of zero are left
    // out, but an empty symbol is written as 1A 00, which keeps it apart from no symbol.
    const Case cases[] = {
        {{0.5f, 0.75f, "ae"}, "0A 0E 0D 00 00 00 3F 15 00 00 40 3F 1A 02 61 65"},
        {{0.5f, 0.75f, "AA"}, "0A 0E 0D 00 00 00 3F 15 00 00 40 3F 1A 02 41 41"},
        {{0.0f, 0.25f, std::nullopt}, "0A 05 15 00 00 80 3E"},
        {{0.0f, 0.0f, std::nullopt}, "0A 00"},
        {{0.0f, 0.0f, ""}, "0A 02 1A 00"},
        {{-0.0f, -0.0f, std::nullopt}, "0A 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(P::SerializePhonemes({c.phoneme}), Hex(c.hex));
        const auto back = P::DeserializePhonemes(Hex(c.hex));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), 1u);
        EXPECT_EQ((*back)[0].Phoneme, c.phoneme.Phoneme);
        EXPECT_EQ((*back)[0].Start, 0.0f + c.phoneme.Start);
        // EXPECT_EQ takes -0 and +0 as equal, so the sign needs its own check: a start of -0 must
        // read back as +0.
        EXPECT_FALSE(std::signbit((*back)[0].Start));
    }
    EXPECT_EQ(P::SerializePhonemes({{0.5f, 0.75f, "ae"}}), Fixture("ae.phonemes"));
}

TEST(PhonemeCodec, EmptyListIsNoBytesAndReadsBackAsNone) {
    EXPECT_TRUE(P::SerializePhonemes(std::vector<PhonemeContainer>{}).empty());
    EXPECT_FALSE(P::DeserializePhonemes({}));
    // Bytes with no record at all are none as well.
    EXPECT_FALSE(P::DeserializePhonemes(Hex("10 05")));
}

TEST(PhonemeCodec, NanIsWritten) {
    const auto bytes = P::SerializePhonemes({{std::nanf(""), 1.0f, std::nullopt}});
    // Two bytes of record head and five for each float: NaN is not equal to zero, so it isn't left
    // out as a default.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[2], 0x0D);
    EXPECT_TRUE(std::isnan((*P::DeserializePhonemes(bytes))[0].Start));
}

TEST(PhonemeCodec, ListOrderAndForeignFieldsInsideOrBetweenRecords) {
    const std::vector<PhonemeContainer> list = {{0.0f, 0.25f, "h"}, {0.25f, 0.5f, "ə"}};
    const auto bytes = P::SerializePhonemes(list);
    EXPECT_EQ(P::DeserializePhonemes(bytes), list);

    // A varint field 9 between records, and field 7 (fixed64) and field 4 (text) inside the first record,
    // before and after its own fields.
    const auto plain = Hex("0A 08 15 00 00 80 3E 1A 01 68");
    // The record length 14 is 20 in decimal: 9 bytes for field 7, 5 for the end time, 3 for field
    // 4 and 3 for the symbol.
    const auto noisy = Hex("48 2A 0A 14 39 01 02 03 04 05 06 07 08 15 00 00 80 3E 22 01 7A 1A 01 68 48 01");
    EXPECT_EQ(P::DeserializePhonemes(noisy), P::DeserializePhonemes(plain));
    EXPECT_EQ(P::DeserializePhonemes(plain)->at(0), (PhonemeContainer{0.0f, 0.25f, "h"}));
}

TEST(PhonemeCodec, FieldsInAnyOrderAndLaterValuesWin) {
    // The symbol comes first as 61 and once more at the end as 62, so b is kept.
    const auto back = P::DeserializePhonemes(Hex("0A 10 1A 01 61 15 00 00 80 3F 0D 00 00 00 3F 1A 01 62"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(0), (PhonemeContainer{0.5f, 1.0f, "b"}));
}

TEST(PhonemeCodec, StreamWriterWritesTheSameBytes) {
    const std::vector<PhonemeContainer> list = {{0.5f, 0.75f, "ae"}};
    std::ostringstream out;
    P::SerializePhonemes(out, list);
    const std::string s = out.str();
    EXPECT_EQ(std::vector<std::uint8_t>(s.begin(), s.end()), P::SerializePhonemes(list));

    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_THROW(P::SerializePhonemes(broken, list), std::ios_base::failure);
}

TEST(PhonemeCodec, TruncatedFilesFail) {
    const auto bytes = P::SerializePhonemes({{0.5f, 0.75f, "ae"}, {1.0f, 2.0f, "b"}});
    // Starts at 1 because no bytes at all read as none, not as an error. The first record takes 2
    // + 14 = 16 bytes, so a cut there falls on a record boundary.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        if (n == 16) continue;  // the first record alone is a valid file
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(P::DeserializePhonemes(cut), SerializationError) << n;
    }
}

} // namespace
} // namespace qv
