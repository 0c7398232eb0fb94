#pragma once
// The application's face of the PVRTC texture encoder and decoder (PvrtcCodec, 4 bits per pixel
// RGBA). The atlas baker hands its PVRTC-compressed normal maps' buffers back through
// FreeCompressedDataPointer.
#include "contentfile/PVRTCCompressionQuality.h"

#include "engine/Ref.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qv {

class PVRTCEncoderWrapper {
public:
    static constexpr const char* CACHE_SUFFIX = "_cache";

    // Width and height are taken from the texture (0 x 0 without one).
    PVRTCEncoderWrapper(engine::Texture2D* texture, std::int32_t mipLevels, PVRTCCompressionQuality quality,
                        bool premultiplied, bool dither);
    PVRTCEncoderWrapper(std::string filePath, std::int32_t mipLevels);

    // The texture's pixels, 4 bytes each (red, green, blue, alpha), in the texture's order (rows
    // bottom first); empty without a readable texture.
    std::vector<std::uint8_t> GetImageBytes() const;
    // Reverses the channel order of every 4-byte pixel in place (RGBA becomes ABGR); returns it.
    static std::vector<std::uint8_t>& FlipChannels(std::vector<std::uint8_t>& pixels);

    // The texture as PVRTC: mipLevels levels (at least one), each half the size of the one before
    // down to 1 x 1, one after the other. Empty without a readable texture, or when a side is not a
    // power of two (the encoder reports why through NativeDebugLog).
    std::vector<std::uint8_t> GetData() const;
    // The pixels of one level, RGBA in the data's order, in a buffer the caller hands back to
    // FreeCompressedDataPointer; dataSize becomes its length. Null, and dataSize untouched, when
    // the bytes cannot be a level of that size.
    static std::uint8_t* DecompressData(std::span<const std::uint8_t> compressed, std::int32_t width, std::int32_t height,
                                        bool premultiplied, std::int32_t& dataSize);
    // Frees a buffer of DecompressData; null does nothing.
    static void FreeCompressedDataPointer(std::uint8_t* pointer);
    // Writes GetData() to the file, replacing it only once complete; nothing when there is no data.
    void EncodeToDisk(const std::string& filePath) const;

    // The encoder's reports reach the log through here.
    static void NativeDebugLog(std::string_view message);

    engine::Texture2D* Texture() const;
    PVRTCCompressionQuality Quality() const { return quality; }
    const std::string& FilePath() const { return filePath; }
    bool Premultiplied() const { return premultiplied; }
    bool Dither() const { return dither; }
    std::int32_t TextureWidth() const { return textureWidth; }
    std::int32_t TextureHeight() const { return textureHeight; }
    std::int32_t MipLevels() const { return mipLevels; }

private:
    engine::Ref<engine::Texture2D> texture;
    PVRTCCompressionQuality quality = PVRTCCompressionQuality::ePVRTCNormal;
    std::string filePath;
    bool premultiplied = false;
    bool dither = false;
    std::int32_t textureWidth = 0;
    std::int32_t textureHeight = 0;
    std::int32_t mipLevels = 1;
};

} // namespace qv
