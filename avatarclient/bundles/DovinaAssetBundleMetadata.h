#pragma once
// The trailer the kit appends after an asset archive, naming the bundle's primary asset:
//   at N (the archive's own size, big-endian in its header): "META", u16 LE version, the MD5 of
//   the N bytes before it, the primary asset path as UTF-8 up to a NUL.
// Bytes that do not hold a trailer read as none, never as an error.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qv {

struct DovinaAssetBundleMetadata {
    // The engine archive format's signature (its name and a NUL) and the trailer's tag.
    static std::span<const std::uint8_t, 8> signature();
    static constexpr std::uint8_t metadataSignature[4] = {'M', 'E', 'T', 'A'};

    std::int32_t version = 0;
    std::array<std::uint8_t, 16> md5{};
    std::optional<std::string> primaryAssetPath;
    // Whether md5 is the digest of the archive proper; a bundle whose trailer lies is refused.
    bool digestMatches = false;

    static std::optional<DovinaAssetBundleMetadata> Parse(std::span<const std::uint8_t> bytes);
    // The text from offset up to the next NUL, offset moved past the NUL; none (offset unchanged)
    // when no NUL follows.
    static std::optional<std::string> ReadString(std::span<const std::uint8_t> bytes, std::size_t& offset);
};

} // namespace qv
