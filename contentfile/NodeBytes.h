#pragma once
// Little-endian values at the start of a node record's data; the caller checks the size first.
#include <cstdint>
#include <cstring>
#include <span>

namespace qv::nodebytes {

inline std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at = 0) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
inline std::int32_t I32(std::span<const std::uint8_t> b, std::size_t at = 0) {
    return static_cast<std::int32_t>(U32(b, at));
}
inline float F32(std::span<const std::uint8_t> b, std::size_t at = 0) {
    const std::uint32_t bits = U32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline double F64(std::span<const std::uint8_t> b, std::size_t at = 0) {
    const std::uint64_t bits = std::uint64_t(U32(b, at)) | std::uint64_t(U32(b, at + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

} // namespace qv::nodebytes
