#pragma once
// Little-endian values and text as the bytes of container records.
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/qcf/QcfWriter.h"

namespace qv::tools {

inline void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutF32(Bytes& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}
inline Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

} // namespace qv::tools
