#pragma once
// The QuickLZ 1.5 block format without streaming history: decompression of levels 1 and 3,
// compression at level 1. A block starts with a flag byte (bit 0 compressed, bit 1 a 9-byte header
// with 32-bit sizes instead of a 3-byte one with 8-bit sizes, bits 2-3 the level, bit 6 set), then
// the block's whole size and the decompressed size, little-endian.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace qv {

class QuickLZ {
public:
    // A block the decoder refuses: a header that does not fit, an unknown level, a reference
    // outside what is already decoded, a block that ends early or an output above the limit.
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Output sizes above this are refused unless the caller allows more.
    static constexpr std::size_t DEFAULT_MAX_SIZE = 16u << 20;

    // The block's bytes back as they were compressed. Bytes after the block are ignored.
    static std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> block,
                                                std::size_t maxSize = DEFAULT_MAX_SIZE);
    // A level-1 block; stored whole when compressing would not pay. Empty input gives a stored
    // block of size 0.
    static std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data);

    // The header's fields; throw Error when the bytes are too short for the header.
    static std::size_t HeaderSize(std::span<const std::uint8_t> block);
    static std::size_t CompressedSize(std::span<const std::uint8_t> block);
    static std::size_t DecompressedSize(std::span<const std::uint8_t> block);
    static int Level(std::span<const std::uint8_t> block);
};

} // namespace qv
