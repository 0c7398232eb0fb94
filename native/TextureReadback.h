#pragma once
// Reads a GL texture of the current context by its name into RGBA bytes (rows bottom first).
#include <cstddef>
#include <cstdint>

namespace native {

class TextureReadback {
public:
    // False when no context is current, the texture is unknown or its size differs.
    static bool Read(std::uint32_t texture, int width, int height, std::uint8_t* out, std::size_t bytes);
};

} // namespace native
