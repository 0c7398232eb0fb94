/*
 * Tests the codec against stored reference blocks, against itself and against damaged input. The
 * fixtures pair each input with a level 1 and a level 3 block, which pins the format independently
 * of our own compressor. Round trips then cover sizes and shapes the fixtures lack, and the last
 * groups check that bad blocks end in QuickLZ::Error.
 */
#include "characters/quicklz/QuickLZ.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFixture(const std::string& name) {
    // Binary mode, as newline translation would change the bytes on some platforms.
    std::ifstream in(std::filesystem::path(QV_TEST_FIXTURES) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

const char* const kInputs[] = {"hello.txt", "one.txt", "icon.svg", "random.bin", "repeat.txt"};

TEST(QuickLZTest, EveryReferenceBlockDecodesToItsInput) {
    for (const char* input : kInputs) {
        const Bytes original = ReadFixture(input);
        for (const char* level : {".l1.qlz", ".l3.qlz"}) {
            const Bytes block = ReadFixture(std::string(input) + level);
            EXPECT_EQ(QuickLZ::CompressedSize(block), block.size()) << input << level;
            EXPECT_EQ(QuickLZ::DecompressedSize(block), original.size()) << input << level;
            EXPECT_EQ(QuickLZ::Decompress(block, 1u << 20), original) << input << level;
        }
    }
}

// Equal bytes are a stricter demand than a correct round trip: another choice of matches could
// decode just as well and still fail here.
TEST(QuickLZTest, OurLevelOneBlocksDecodeAndMatchTheReferenceSizes) {
    for (const char* input : kInputs) {
        const Bytes original = ReadFixture(input);
        const Bytes reference = ReadFixture(std::string(input) + ".l1.qlz");
        const Bytes ours = QuickLZ::Compress(original);
        EXPECT_EQ(QuickLZ::Decompress(ours, 1u << 20), original) << input;
        EXPECT_EQ(QuickLZ::Level(ours), 1) << input;
        // Compares bits 0, 1 and 6 and leaves out the level bits, which the line above checks.
        EXPECT_EQ(ours[0] & 0x43, reference[0] & 0x43) << input << ": header kind and compressed flag";
        EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(reference.size()), 4.0) << input;
        EXPECT_EQ(ours, reference) << input << ": not byte for byte the reference compressor's block";
    }
}

TEST(QuickLZTest, RoundTripsAcrossSizesAndShapes) {
    // A fixed seed gives the same data on every run.
    std::mt19937 rng(7);
    struct Case {
        const char* name;
        std::size_t size;
        int alphabet;  // 0: a repeated phrase
    };
    // 215 and 216 lie on either side of the change from the 3-byte to the 9-byte header.
    for (const Case c : {Case{"empty", 0, 256}, Case{"one byte", 1, 256}, Case{"last small", 215, 4}, Case{"first large", 216, 4},
                         Case{"noise", 5000, 256}, Case{"few symbols", 20000, 3}, Case{"one symbol", 3000, 1},
                         Case{"phrases", 70000, 0}}) {
        Bytes data(c.size);
        const std::string phrase = "<path d=\"M10 10 L20 20\" fill=\"#SVGID_1_\"/>";
        for (std::size_t i = 0; i < c.size; ++i) {
            // One byte in every 997 is raised by one, so the repeated phrase is broken now and
            // then and matches have to end and start again.
            data[i] = c.alphabet == 0 ? static_cast<std::uint8_t>(phrase[i % phrase.size()] + (i % 997 == 0))
                                      : static_cast<std::uint8_t>(rng() % static_cast<unsigned>(c.alphabet));
        }
        const Bytes block = QuickLZ::Compress(data);
        EXPECT_EQ(QuickLZ::CompressedSize(block), block.size()) << c.name;
        EXPECT_EQ(QuickLZ::Decompress(block), data) << c.name;
        // Small inputs are left out, since header and control words weigh too much there for a
        // fixed ratio.
        if (c.size > 1000 && c.alphabet != 256) {
            EXPECT_LT(block.size(), c.size * 3 / 4) << c.name;
        }
        if (c.alphabet == 256 && c.size > 1000) {
            EXPECT_EQ(block[0] & 1, 0) << c.name << ": noise is stored";
        }
    }
}

TEST(QuickLZTest, MalformedBlocksAreRefusedWithAReason) {
    const Bytes good = ReadFixture("icon.svg.l1.qlz");
    const Bytes goodL3 = ReadFixture("repeat.txt.l3.qlz");
    auto with = [](Bytes b, std::size_t at, std::uint8_t value) {
        b[at] = value;
        return b;
    };
    auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
    struct Case {
        const char* name;
        Bytes block;
        const char* reason;
    };
    // With its old size field the shortened block would already fail the header check; the new
    // value lets it through, so that the decoder itself runs out of bytes.
    Bytes truncatedStated = cut(good, good.size() - 10);
    truncatedStated[1] = static_cast<std::uint8_t>(truncatedStated.size());  // header agrees, body short
    // In both reference cases the control word is 0x80000001, so the first item is a match. At
    // level 1, 0x11 0x00 names slot 1, still empty; at level 3, 0x04 means offset 1 with nothing
    // decoded. The stored block has 5 - 3 = 2 body bytes but claims 9.
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"short header", {0x47, 1, 0}, "header"},
        {"stated size beyond the bytes", cut(good, good.size() - 1), "size"},
        {"level 2", with(good, 0, static_cast<std::uint8_t>((good[0] & ~0x0C) | 0x08)), "level 2"},
        {"level 0", with(good, 0, static_cast<std::uint8_t>(good[0] & ~0x0C)), "level 0"},
        {"body ends early", truncatedStated, "ends"},
        // The first item made a match: the hash table holds nothing yet.
        {"level 1 reference to nothing", Bytes{0x45, 12, 5, 0x01, 0, 0, 0x80, 0x11, 0x00, 0, 0, 0}, "nothing"},
        {"level 3 reference before the start", Bytes{0x4D, 12, 5, 0x01, 0, 0, 0x80, 0x04, 0, 0, 0, 0}, "nothing"},
        {"stored block shorter than its size", Bytes{0x44, 5, 9, 1, 2}, "shorter"},
        {"above the limit", goodL3, "limit"},
    };
    for (const Case& c : cases) {
        try {
            // The limit is below the decoded size of repeat.txt, which the tests above decode
            // under 1 << 20.
            QuickLZ::Decompress(c.block, 100000);
            ADD_FAILURE() << c.name << " decoded";
        } catch (const QuickLZ::Error& e) {
            // The reason is checked as well, so a block refused by some other check does not pass
            // for the intended one.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(QuickLZTest, EveryTruncationOrFlippedByteIsRefusedOrDecodedWithinBounds) {
    const Bytes blocks[] = {ReadFixture("icon.svg.l1.qlz"), ReadFixture("icon.svg.l3.qlz")};
    for (const Bytes& block : blocks) {
        for (std::size_t n = 0; n < block.size(); ++n) {
            Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
            // Every shorter prefix either lacks a full header or states more bytes than it has.
            EXPECT_THROW(QuickLZ::Decompress(cut), QuickLZ::Error) << n;
        }
        // The header is left alone, so the stated size stays 584. A changed body may still decode,
        // to wrong text, but then its length must be exactly that; a refusal is equally accepted.
        for (std::size_t at = QuickLZ::HeaderSize(block); at < block.size(); ++at) {
            Bytes flipped = block;
            flipped[at] ^= 0x5A;
            try {
                EXPECT_EQ(QuickLZ::Decompress(flipped).size(), 584u);
            } catch (const QuickLZ::Error&) {
            }
        }
    }
}

TEST(QuickLZTest, SvgTextSurvives) {
    // Under 216 bytes, so this goes through the 3-byte header.
    const Bytes svg = Text("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect fill=\"#a52\"/></svg>");
    EXPECT_EQ(QuickLZ::Decompress(QuickLZ::Compress(svg)), svg);
}

} // namespace
} // namespace qv
