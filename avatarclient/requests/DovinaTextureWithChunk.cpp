/*
 * Reads the placement rectangle and blend mode that a PNG carries in its own chunks and pairs them
 * with a texture. Create asks FindChunk for each chunk, and FindChunk walks the raw bytes without
 * decoding the image. The texture is moved into the wrapper only once at least one chunk has
 * proved usable.
 */
#include "avatarclient/requests/DovinaTextureWithChunk.h"

#include "engine/Texture.h"

#include <cstring>

namespace qv {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG lengths come high byte first, unlike the payloads read below: 00 00 00 10 is 16.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

float LittleFloat(const std::uint8_t* p) {
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    // Copying the bits avoids an aliasing cast; bytes 00 00 80 3F give 1.0.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

DovinaTextureWithChunk::DovinaTextureWithChunk(std::shared_ptr<engine::Texture> texture, engine::Rect rect, std::int32_t blendMode)
    : texture_(std::move(texture)), rect_(rect), blendMode_(blendMode) {}

std::optional<std::vector<std::uint8_t>> DovinaTextureWithChunk::FindChunk(std::span<const std::uint8_t> png, std::string_view type) {
    if (type.size() != 4 || png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0) {
        return std::nullopt;
    }
    std::size_t offset = sizeof kSignature;
    // The offset never passes the end, so the subtraction cannot wrap. Twelve bytes are the
    // smallest chunk: length, type and checksum.
    while (png.size() - offset >= 12) {
        const std::uint32_t length = BigEndian32(png.data() + offset);
        if (length > png.size() - offset - 12) return std::nullopt;
        const auto* chunkType = png.data() + offset + 4;
        if (std::memcmp(chunkType, type.data(), 4) == 0) {
            const auto* data = chunkType + 4;
            return std::vector<std::uint8_t>(data, data + length);
        }
        if (std::memcmp(chunkType, "IEND", 4) == 0) return std::nullopt;
        // A 16-byte "rect" chunk moves the offset by 28.
        offset += 12 + static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

std::shared_ptr<DovinaTextureWithChunk> DovinaTextureWithChunk::Create(std::shared_ptr<engine::Texture>& texture,
                                                                       std::span<const std::uint8_t> bytes) {
    const auto rectData = FindChunk(bytes, "rect");
    const auto modeData = FindChunk(bytes, "mode");
    engine::Rect rect{0, 0, 1, 1};
    const bool hasRect = rectData && rectData->size() == 16;
    if (hasRect) {
        const auto* p = rectData->data();
        rect = engine::Rect{LittleFloat(p), LittleFloat(p + 4), LittleFloat(p + 8), LittleFloat(p + 12)};
    }
    std::int32_t mode = 0;
    if (modeData && modeData->size() == 2) {
        // The cast through 16 bits keeps the sign: FF FF becomes -1, not 65535.
        mode = static_cast<std::int16_t>(static_cast<std::uint16_t>((*modeData)[0] | ((*modeData)[1] << 8)));
    } else if (!hasRect) {
        return nullptr;
    }
    return std::make_shared<DovinaTextureWithChunk>(std::move(texture), rect, mode);
}

void DovinaTextureWithChunk::Dispose() { texture_.reset(); }

} // namespace qv
