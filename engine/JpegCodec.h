#pragma once
// JPEG files to images (baseline and progressive; grey and colour are read as opaque RGBA).
#include "engine/Image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class JpegCodec {
public:
    // True when the bytes start like a JPEG file.
    static bool IsJpeg(std::span<const std::uint8_t> bytes);
    // nullopt for data that is not a readable JPEG, or whose picture is wider or taller than
    // Image::MaxDecodedSide; the reason goes to error when given.
    static std::optional<Image> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    // quality 1 to 100; alpha is dropped. Empty for an empty image.
    static std::vector<std::uint8_t> Encode(const Image& image, int quality = 75);
};

} // namespace engine
