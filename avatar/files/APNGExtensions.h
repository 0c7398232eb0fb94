#pragma once
// Byte helpers of the PNG chunk layer: exact reads from a byte range, big-endian numbers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace qv {

// Bytes of a PNG that end before a chunk does, or a chunk that claims more than is there.
class PngChunkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class APNGExtensions {
public:
    // Exactly count bytes from offset on (offset moves past them); "End reached." when fewer are left.
    static std::vector<std::uint8_t> ReadBytes(std::span<const std::uint8_t> stream, std::size_t& offset, std::size_t count);
    static std::vector<std::uint8_t>& Reverse(std::vector<std::uint8_t>& bytes);
    static std::array<std::uint8_t, 4> GetReverseBytes(std::uint32_t value);
    static std::array<std::uint8_t, 2> GetReverseBytes(std::uint16_t value);
    static std::uint32_t ReadUInt32(std::span<const std::uint8_t> stream, std::size_t& offset);
};

} // namespace qv
