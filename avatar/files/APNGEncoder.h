#pragma once
// PNG chunks (read, built, checksummed, written, found by type) and an animated PNG made from
// textures. Private chunks of the kit ("rect", "mode", "dEYE", "dPTs") are read with GetChunk and
// built with Chunk::Make. Every length read from bytes is bounded by the bytes left.
#include "avatar/files/APNGExtensions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qv {

class APNGEncoder {
public:
    static const std::array<std::uint8_t, 8>& Signature();
    static const std::array<std::uint8_t, 12>& IENDChunk();

    class Chunk {
    public:
        std::uint32_t Length = 0;
        std::string ChunkType;
        std::vector<std::uint8_t> ChunkData;
        std::uint32_t CRC = 0;

        Chunk() = default;
        // Reads one chunk at offset (the stored CRC is not checked); PngChunkError when the
        // chunk runs past the end.
        static Chunk Read(std::span<const std::uint8_t> stream, std::size_t& offset);
        // A chunk of that type and data with its CRC.
        static Chunk Make(std::string_view type, std::vector<std::uint8_t> data);

        void Write(std::vector<std::uint8_t>& stream) const;
        void RecalculateCrc();
        void SetChunkData(std::size_t position, std::span<const std::uint8_t> newData);

        // The data of the first chunk of that type in PNG bytes; none when absent or the type is
        // not four letters. PngChunkError for bytes that are no PNG ("signature incorrect.") and
        // for a chunk that runs past the end.
        static std::optional<std::vector<std::uint8_t>> GetChunk(std::string_view chunkType, std::span<const std::uint8_t> bytes);
        static const std::array<std::uint32_t, 256>& CrcTable();
        static std::uint32_t Crc(std::span<const std::uint8_t> typeAndData);
    };

    struct IDATChunk : Chunk {
        explicit IDATChunk(std::vector<std::uint8_t> data);
        // The texture's PNG image data joined into one chunk; its header chunk into ihdr.
        static IDATChunk FromTexture(const engine::Texture2D& texture, Chunk& ihdr);
        // The same for PNG bytes.
        static IDATChunk FromPng(std::span<const std::uint8_t> png, Chunk& ihdr);
    };
    struct acTLChunk : Chunk {
        acTLChunk(std::uint32_t frames, std::uint32_t plays);
    };
    struct fcTLChunk : Chunk {
        fcTLChunk(std::uint32_t sequence, std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y,
                  std::uint16_t delayNumerator, std::uint16_t delayDenominator, std::uint8_t dispose, std::uint8_t blend);
    };
    struct fdATChunk : Chunk {
        fdATChunk(std::uint32_t sequence, std::span<const std::uint8_t> frameData);
    };

    // One texture gives a plain PNG; more give an animated PNG at fps frames per second that plays
    // for ever when repeat is set and once otherwise. False (nothing written) without textures.
    static bool Encode(std::vector<std::uint8_t>& stream, const std::vector<const engine::Texture2D*>& textures, bool repeat, float fps);
    static std::vector<std::uint8_t> Encode(const std::vector<const engine::Texture2D*>& textures, bool repeat, float fps);
    // The frame delay in thousandths of a second: 1000 / fps rounded half to even.
    static std::uint16_t DelayFor(float fps);
};

} // namespace qv
