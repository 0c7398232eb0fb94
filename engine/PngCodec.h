#pragma once
// PNG files to and from images (8-bit RGBA; other PNG formats are converted when read). Pictures
// without transparency are written as RGB, others as RGBA.
#include "engine/Image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class PngCodec {
public:
    // nullopt for data that is not a readable PNG; the reason goes to error when given.
    static std::optional<Image> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    // Empty for an empty image.
    static std::vector<std::uint8_t> Encode(const Image& image);

    static std::optional<Image> Load(const std::filesystem::path& file, std::string* error = nullptr);
    // Written to a temporary file with a unique name beside the target and renamed over it once
    // every write, the flush and the close succeeded; on failure the old file stays.
    static bool Save(const Image& image, const std::filesystem::path& file, std::string* error = nullptr);
};

} // namespace engine
