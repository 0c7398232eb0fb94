/*
 * Converts between PNG's big-endian numbers and native ones with shifts, so the host's byte order
 * plays no part; ReadUInt32 goes through ReadBytes and shares its bounds check.
 */
#include "avatar/files/APNGExtensions.h"

#include <algorithm>

namespace qv {

std::vector<std::uint8_t> APNGExtensions::ReadBytes(std::span<const std::uint8_t> stream, std::size_t& offset, std::size_t count) {
    // Testing offset first keeps the subtraction from wrapping, and no sum of offset and count is
    // formed that could overflow. On failure offset stays where it was.
    if (offset > stream.size() || count > stream.size() - offset) throw PngChunkError("End reached.");
    std::vector<std::uint8_t> out(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                                  stream.begin() + static_cast<std::ptrdiff_t>(offset + count));
    offset += count;
    return out;
}

std::vector<std::uint8_t>& APNGExtensions::Reverse(std::vector<std::uint8_t>& bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

std::array<std::uint8_t, 4> APNGExtensions::GetReverseBytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

// 1000 is 0x03E8 and becomes 03 E8.
std::array<std::uint8_t, 2> APNGExtensions::GetReverseBytes(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::uint32_t APNGExtensions::ReadUInt32(std::span<const std::uint8_t> stream, std::size_t& offset) {
    const auto bytes = ReadBytes(stream, offset, 4);
    // Each byte is widened before its shift, because a plain byte would be promoted to signed int
    // and could shift into the sign bit.
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

} // namespace qv
