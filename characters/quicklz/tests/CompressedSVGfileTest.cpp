/*
 * Checks the prefixing and compression of an SVG text as one round trip, and that bytes which are
 * no block are refused on reading.
 */
#include "characters/quicklz/CompressedSVGfile.h"

#include "characters/quicklz/QuickLZ.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(CompressedSVGfileTest, IdentifiersBecomeTheItemsOwnAndTheTextComesBack) {
    // Covers one identifier used twice, another with digits on both sides of an underscore, and an
    // id outside the pattern that must stay as it is.
    const std::string svg = "<svg><linearGradient id=\"SVGID_1_\"/><linearGradient id=\"SVGID_20_3\"/>"
                            "<rect fill=\"url(#SVGID_1_)\"/><rect fill=\"url(#SVGID_1_)\" stroke=\"url(#SVGID_20_3)\"/>"
                            "<g id=\"other\"/></svg>";
    const CompressedSVGfile file(svg, "hat");
    EXPECT_EQ(QuickLZ::Level(file.Compressed_SVG), 1);
    EXPECT_EQ(file.GetUncompressedSVGData(),
              "<svg><linearGradient id=\"hat_SVGID_1_\"/><linearGradient id=\"hat_SVGID_20_3\"/>"
              "<rect fill=\"url(#hat_SVGID_1_)\"/><rect fill=\"url(#hat_SVGID_1_)\" stroke=\"url(#hat_SVGID_20_3)\"/>"
              "<g id=\"other\"/></svg>");
    EXPECT_EQ(CompressedSVGfile::IdPattern().Search("x id=\"SVGID_7_\" y")->Group(1), "SVGID_7_");
}

TEST(CompressedSVGfileTest, BytesThatAreNoBlockAreRefused) {
    CompressedSVGfile file;
    // '<' is 0x3C, whose clear bit 1 means a 3-byte header; 's' then states 115 bytes where there
    // are 4.
    file.Compressed_SVG = {'<', 's', 'v', 'g'};
    EXPECT_THROW(file.GetUncompressedSVGData(), QuickLZ::Error);
}

} // namespace
} // namespace qv
