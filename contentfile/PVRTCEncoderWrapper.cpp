/*
 * Converts between RGBA pixels and PVRTC data, with PvrtcCodec doing the block work. On the
 * encoding path the texture's pixels are flattened to bytes, encoded, halved and encoded again
 * until the wanted levels are appended to one buffer, which can then be written to a file. The
 * decoding path is static, handles a single level and returns a raw buffer that has to come back
 * to this class to be freed. Problems are logged and show up as an empty or null result.
 */
#include "contentfile/PVRTCEncoderWrapper.h"

#include "contentfile/PvrtcCodec.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Log.h"
#include "engine/Texture.h"

#include <algorithm>
#include <stdexcept>

namespace qv {
namespace {

// Halves a level by averaging each 2 x 2 (a side of 1 stays 1).
std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& rgba, int width, int height) {
    // Integer division is exact for the power-of-two sides GetData lets through; the max keeps a
    // side of 1 from becoming 0.
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        // The clamp matters when a side is 1: for a 4 x 1 level, y * 2 + dy
                        // reaches 1 but sy stays 0, so the single row is counted twice and the
                        // divisor of 4 still fits.
                        const int sx = std::min(width - 1, x * 2 + dx), sy = std::min(height - 1, y * 2 + dy);
                        sum += rgba[(static_cast<std::size_t>(sy) * width + sx) * 4 + c];
                    }
                }
                // Adding 2 rounds to nearest: a sum of 6 gives 8 / 4 = 2. The largest sum, 4 * 255
                // = 1020, gives 255, so the cast loses nothing.
                out[(static_cast<std::size_t>(y) * w + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

} // namespace

// The size is captured once here, while GetImageBytes reads the pixels when called; GetData pairs
// the two and so relies on the texture keeping its size.
PVRTCEncoderWrapper::PVRTCEncoderWrapper(engine::Texture2D* texture_, std::int32_t mipLevels_, PVRTCCompressionQuality quality_,
                                         bool premultiplied_, bool dither_)
    : texture(texture_), quality(quality_), premultiplied(premultiplied_), dither(dither_),
      textureWidth(texture_ ? texture_->Width() : 0), textureHeight(texture_ ? texture_->Height() : 0), mipLevels(mipLevels_) {}

// Sets no texture and leaves both sides at 0; the quality keeps its default from the class.
PVRTCEncoderWrapper::PVRTCEncoderWrapper(std::string filePath_, std::int32_t mipLevels_)
    : filePath(std::move(filePath_)), mipLevels(mipLevels_) {}

engine::Texture2D* PVRTCEncoderWrapper::Texture() const { return texture.Get(); }

std::vector<std::uint8_t> PVRTCEncoderWrapper::GetImageBytes() const {
    engine::Texture2D* t = texture.Get();
    if (!t || !t->IsReadable()) return {};
    const std::vector<engine::Color32> pixels = t->GetPixels32();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const engine::Color32& p : pixels) bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    return bytes;
}

std::vector<std::uint8_t>& PVRTCEncoderWrapper::FlipChannels(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) std::reverse(pixels.begin() + static_cast<std::ptrdiff_t>(i),
                                                                         pixels.begin() + static_cast<std::ptrdiff_t>(i + 4));
    return pixels;
}

std::vector<std::uint8_t> PVRTCEncoderWrapper::GetData() const {
    std::vector<std::uint8_t> level = GetImageBytes();
    if (level.empty()) return {};
    int width = textureWidth, height = textureHeight;
    // One check covers the whole chain, since halving a power of two gives another one until the
    // side reaches 1.
    if (!PvrtcCodec::IsPowerOfTwo(width) || !PvrtcCodec::IsPowerOfTwo(height)) {
        NativeDebugLog("PVRTC: cannot encode " + std::to_string(width) + " x " + std::to_string(height) +
                       ": sides must be powers of two");
        return {};
    }
    PvrtcCodec::Options options;
    options.quality = quality;
    options.premultiplied = premultiplied;
    options.dither = dither;
    std::vector<std::uint8_t> data;
    const int levels = std::max(1, mipLevels);
    for (int i = 0; i < levels; ++i) {
        const std::vector<std::uint8_t> encoded = PvrtcCodec::Encode(level, width, height, options);
        data.insert(data.end(), encoded.begin(), encoded.end());
        // Tested after the append, so the 1 x 1 level is included and a larger count is cut short:
        // 8 x 8 with mipLevels 10 yields four levels, 8, 4, 2 and 1.
        if (width == 1 && height == 1) break;
        // The next level comes from the uncompressed pixels, so encoding losses do not add up from
        // level to level.
        level = HalfSize(level, width, height);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return data;
}

std::uint8_t* PVRTCEncoderWrapper::DecompressData(std::span<const std::uint8_t> compressed, std::int32_t width,
                                                  std::int32_t height, bool premultiplied, std::int32_t& dataSize) {
    // The side limit keeps the result countable in dataSize: 16384 * 16384 * 4 is 2^30, which fits
    // an int32. Bytes beyond the level's size are accepted.
    if (!PvrtcCodec::IsPowerOfTwo(width) || !PvrtcCodec::IsPowerOfTwo(height) || width > 16384 || height > 16384 ||
        compressed.size() < PvrtcCodec::LevelSize(width, height)) {
        NativeDebugLog("PVRTC: " + std::to_string(compressed.size()) + " bytes are no level of " + std::to_string(width) +
                       " x " + std::to_string(height));
        return nullptr;
    }
    const std::vector<std::uint8_t> pixels = PvrtcCodec::Decode(compressed, width, height, premultiplied);
    // A vector cannot give up its storage, hence the copy into an array from new[], which must be
    // matched by the delete[] in FreeCompressedDataPointer.
    auto* buffer = new std::uint8_t[pixels.size()];
    std::copy(pixels.begin(), pixels.end(), buffer);
    dataSize = static_cast<std::int32_t>(pixels.size());
    return buffer;
}

void PVRTCEncoderWrapper::FreeCompressedDataPointer(std::uint8_t* pointer) { delete[] pointer; }

void PVRTCEncoderWrapper::EncodeToDisk(const std::string& path) const {
    const std::vector<std::uint8_t> data = GetData();
    if (data.empty()) return;
    std::string error;
    // A failed write is only logged; the caller gets neither an exception nor a result to test.
    if (!engine::AtomicFileWriter::WriteFile(path, data, &error)) NativeDebugLog("PVRTC: cannot write " + path + ": " + error);
}

void PVRTCEncoderWrapper::NativeDebugLog(std::string_view message) { engine::Log::Info(message); }

} // namespace qv
