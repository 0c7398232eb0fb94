#pragma once
// An SVG text compressed as the item files' icon layers carry it, its gradient identifiers made
// unique to one item first, so that several icons can share a page.
#include "engine/Regex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class CompressedSVGfile {
public:
    CompressedSVGfile() = default;
    CompressedSVGfile(const std::string& svg, const std::string& itemId);

    std::vector<std::uint8_t> Compressed_SVG;

    // Throws QuickLZ::Error for bytes that are no QuickLZ block.
    std::string GetUncompressedSVGData() const;

    // id="SVGID<digits and underscores>": a declaration; the identifier is the group.
    static const engine::Regex& IdPattern();
    // #SVGID<digits and underscores>: a reference.
    static const engine::Regex& idUrlPattern();
    // The SVG with "<itemId>_" put into every identifier's declarations and references.
    static std::string PrefixIdentifiers(const std::string& svg, const std::string& itemId);
};

} // namespace qv
