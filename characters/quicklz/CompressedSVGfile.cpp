/*
 * Rewrites an SVG's gradient identifiers with the item's prefix, then keeps the text only as a
 * QuickLZ block. Reading it back decompresses that block on each call and returns the prefixed
 * text, not the original.
 */
#include "characters/quicklz/CompressedSVGfile.h"

#include "characters/quicklz/QuickLZ.h"
#include "host/helpers/StringHelp.h"

namespace qv {

// Compiled once, on the first call, and shared by every later one.
const engine::Regex& CompressedSVGfile::IdPattern() {
    static const engine::Regex pattern("id=\"(SVGID[_0-9]*)\"");
    return pattern;
}

const engine::Regex& CompressedSVGfile::idUrlPattern() {
    static const engine::Regex pattern("#SVGID[_0-9_]*");
    return pattern;
}

std::string CompressedSVGfile::PrefixIdentifiers(const std::string& svg, const std::string& itemId) {
    return StringHelp::InsertIntoStringWithPattern(svg, itemId + "_", IdPattern(), idUrlPattern());
}

CompressedSVGfile::CompressedSVGfile(const std::string& svg, const std::string& itemId) {
    // Prefixing has to come before compression, since the identifiers cannot be found in the
    // packed bytes.
    const std::string unique = PrefixIdentifiers(svg, itemId);
    Compressed_SVG = QuickLZ::Compress({reinterpret_cast<const std::uint8_t*>(unique.data()), unique.size()});
}

std::string CompressedSVGfile::GetUncompressedSVGData() const {
    const std::vector<std::uint8_t> text = QuickLZ::Decompress(Compressed_SVG);
    return std::string(text.begin(), text.end());
}

} // namespace qv
