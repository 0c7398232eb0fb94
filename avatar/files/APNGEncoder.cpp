/*
 * Takes PNG streams apart into chunks, builds new chunks and joins several textures into one
 * animated PNG. Encode turns each texture into PNG bytes, FromPng reduces those to a header chunk
 * and one joined image-data chunk, and Encode writes them again behind a new signature with
 * animation chunks between. Write copies Length, ChunkData and CRC out as they stand, so code that
 * changes a chunk's type or data has to bring the other fields up to date first.
 */
#include "avatar/files/APNGEncoder.h"

#include "engine/Texture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

template <std::size_t N>
void Append(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, N>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The parts are views, often of temporaries that die with the calling statement, so their bytes
// are copied into a vector here.
std::vector<std::uint8_t> Concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (auto part : parts) Append(out, part);
    return out;
}

void CheckSignature(std::span<const std::uint8_t> bytes) {
    const auto& signature = APNGEncoder::Signature();
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        throw PngChunkError("signature incorrect.");
    }
}

} // namespace

const std::array<std::uint8_t, 8>& APNGEncoder::Signature() {
    static const std::array<std::uint8_t, 8> signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return signature;
}

// Complete with its CRC, so Encode appends it as it stands and does not go through Write.
const std::array<std::uint8_t, 12>& APNGEncoder::IENDChunk() {
    static const std::array<std::uint8_t, 12> chunk{0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return chunk;
}

const std::array<std::uint32_t, 256>& APNGEncoder::Chunk::CrcTable() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> out{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // Entry 128 shows the steps: seven shifts bring it down to 1, then the eighth finds
            // the low bit set and yields 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            out[n] = c;
        }
        return out;
    }();
    return table;
}

// Covers type and data but not the length, as PNG prescribes. The start value of all ones and the
// final inversion belong to that checksum; without them other PNG readers would reject the chunks.
std::uint32_t APNGEncoder::Chunk::Crc(std::span<const std::uint8_t> typeAndData) {
    const auto& table = CrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t byte : typeAndData) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

APNGEncoder::Chunk APNGEncoder::Chunk::Read(std::span<const std::uint8_t> stream, std::size_t& offset) {
    Chunk chunk;
    chunk.Length = APNGExtensions::ReadUInt32(stream, offset);
    const auto type = APNGExtensions::ReadBytes(stream, offset, 4);
    chunk.ChunkType.assign(type.begin(), type.end());
    // The reads above leave offset within the stream, so the subtraction cannot wrap, and an
    // oversized length is refused before its data is copied.
    if (chunk.Length > stream.size() - offset) throw PngChunkError("the \"" + chunk.ChunkType + "\" chunk runs past the end of the PNG");
    chunk.ChunkData = APNGExtensions::ReadBytes(stream, offset, chunk.Length);
    chunk.CRC = APNGExtensions::ReadUInt32(stream, offset);
    return chunk;
}

APNGEncoder::Chunk APNGEncoder::Chunk::Make(std::string_view type, std::vector<std::uint8_t> data) {
    Chunk chunk;
    chunk.ChunkType = std::string(type);
    // The size has to be taken before the move empties data.
    chunk.Length = static_cast<std::uint32_t>(data.size());
    chunk.ChunkData = std::move(data);
    chunk.RecalculateCrc();
    return chunk;
}

void APNGEncoder::Chunk::Write(std::vector<std::uint8_t>& stream) const {
    Append(stream, APNGExtensions::GetReverseBytes(Length));
    std::array<std::uint8_t, 4> type{};
    // A short type is filled up with zero bytes and a long one cut to four, matching
    // RecalculateCrc, so that the checksum describes the bytes written.
    for (std::size_t i = 0; i < 4 && i < ChunkType.size(); ++i) type[i] = static_cast<std::uint8_t>(ChunkType[i]);
    Append(stream, type);
    Append(stream, ChunkData);
    Append(stream, APNGExtensions::GetReverseBytes(CRC));
}

void APNGEncoder::Chunk::RecalculateCrc() {
    std::vector<std::uint8_t> bytes(ChunkType.begin(), ChunkType.end());
    bytes.resize(4, 0);
    Append(bytes, ChunkData);
    CRC = Crc(bytes);
}

// Overwrites in place and never grows the data, so Length stays right. CRC still describes the old
// data until RecalculateCrc is called, which has to happen before Write.
void APNGEncoder::Chunk::SetChunkData(std::size_t position, std::span<const std::uint8_t> newData) {
    if (position > ChunkData.size() || newData.size() > ChunkData.size() - position) {
        throw std::out_of_range("the new data runs past the chunk's data");
    }
    std::copy(newData.begin(), newData.end(), ChunkData.begin() + static_cast<std::ptrdiff_t>(position));
}

std::optional<std::vector<std::uint8_t>> APNGEncoder::Chunk::GetChunk(std::string_view chunkType, std::span<const std::uint8_t> bytes) {
    if (chunkType.size() != 4) return std::nullopt;
    CheckSignature(bytes);
    std::size_t offset = Signature().size();
    // A last chunk without its CRC puts offset beyond the end; the comparison then ends the search
    // normally, before the subtraction below could wrap.
    while (offset < bytes.size()) {
        if (bytes.size() - offset < 8) throw PngChunkError("a PNG chunk header runs past the end");
        std::size_t at = offset;
        const std::uint32_t length = APNGExtensions::ReadUInt32(bytes, at);
        const bool match = std::equal(chunkType.begin(), chunkType.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
        at += 4;
        if (length > bytes.size() - at) throw PngChunkError("a PNG chunk claims more bytes than the PNG holds");
        if (match) return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        // A chunk may end the bytes without its CRC only when it is the last.
        offset = at + static_cast<std::size_t>(length) + 4;
    }
    return std::nullopt;
}

APNGEncoder::IDATChunk::IDATChunk(std::vector<std::uint8_t> data) {
    ChunkType = "IDAT";
    Length = static_cast<std::uint32_t>(data.size());
    ChunkData = std::move(data);
    RecalculateCrc();
}

// Keeps the first chunk as header and the image data, and passes over the rest. PNG allows one
// compressed stream to be split over several IDAT chunks, so their data is joined in file order.
// Without any IDAT the result is an empty chunk.
APNGEncoder::IDATChunk APNGEncoder::IDATChunk::FromPng(std::span<const std::uint8_t> png, Chunk& ihdr) {
    CheckSignature(png);
    std::size_t offset = Signature().size();
    ihdr = Chunk::Read(png, offset);
    std::vector<std::uint8_t> data;
    while (offset < png.size()) {
        // A second position looks ahead at length and type, so that offset still marks the chunk's
        // start when Chunk::Read needs it.
        std::size_t at = offset;
        const std::uint32_t length = APNGExtensions::ReadUInt32(png, at);
        const auto type = APNGExtensions::ReadBytes(png, at, 4);
        const std::string name(type.begin(), type.end());
        if (name == "IDAT") {
            Append(data, Chunk::Read(png, offset).ChunkData);
        } else if (name == "IEND") {
            break;
        } else {
            APNGExtensions::ReadBytes(png, at, static_cast<std::size_t>(length) + 4);
            offset = at;
        }
    }
    return IDATChunk(std::move(data));
}

APNGEncoder::IDATChunk APNGEncoder::IDATChunk::FromTexture(const engine::Texture2D& texture, Chunk& ihdr) {
    const auto png = texture.EncodeToPNG();
    return FromPng(png, ihdr);
}

APNGEncoder::acTLChunk::acTLChunk(std::uint32_t frames, std::uint32_t plays) {
    ChunkType = "acTL";
    ChunkData = Concat({APNGExtensions::GetReverseBytes(frames), APNGExtensions::GetReverseBytes(plays)});
    Length = static_cast<std::uint32_t>(ChunkData.size());
    RecalculateCrc();
}

APNGEncoder::fcTLChunk::fcTLChunk(std::uint32_t sequence, std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y,
                                  std::uint16_t delayNumerator, std::uint16_t delayDenominator, std::uint8_t dispose, std::uint8_t blend) {
    ChunkType = "fcTL";
    const std::array<std::uint8_t, 2> ops{dispose, blend};
    // Order and widths are fixed by the format: five 4-byte numbers, two 2-byte numbers and two
    // single bytes make 26. The delay parameters must stay 16 bits wide, since their type selects
    // the two-byte overload.
    ChunkData = Concat({APNGExtensions::GetReverseBytes(sequence), APNGExtensions::GetReverseBytes(width),
                        APNGExtensions::GetReverseBytes(height), APNGExtensions::GetReverseBytes(x), APNGExtensions::GetReverseBytes(y),
                        APNGExtensions::GetReverseBytes(delayNumerator), APNGExtensions::GetReverseBytes(delayDenominator), ops});
    Length = static_cast<std::uint32_t>(ChunkData.size());
    RecalculateCrc();
}

APNGEncoder::fdATChunk::fdATChunk(std::uint32_t sequence, std::span<const std::uint8_t> frameData) {
    ChunkType = "fdAT";
    // The sequence number goes in front, making the chunk's data 4 bytes longer than the frame's
    // image data.
    ChunkData = Concat({APNGExtensions::GetReverseBytes(sequence), frameData});
    Length = static_cast<std::uint32_t>(ChunkData.size());
    RecalculateCrc();
}

std::uint16_t APNGEncoder::DelayFor(float fps) {
    // The negated comparison refuses NaN as well as zero and negative rates.
    if (!(fps > 0.0f)) throw std::invalid_argument("an animated PNG needs a frame rate above 0");
    const double delay = std::nearbyint(1000.0 / static_cast<double>(fps)); // the default rounding mode: half to even
    // 30 fps gives 33.33 and so 33, 400 fps gives 2.5 and so 2, and 0.01 fps gives 100000, which
    // is held at 65535 to fit the field.
    return static_cast<std::uint16_t>(std::clamp(delay, 0.0, 65535.0));
}

bool APNGEncoder::Encode(std::vector<std::uint8_t>& stream, const std::vector<const engine::Texture2D*>& textures, bool repeat, float fps) {
    if (textures.empty() || std::any_of(textures.begin(), textures.end(), [](const auto* t) { return t == nullptr; })) return false;
    const int width = textures.front()->Width();
    const int height = textures.front()->Height();
    for (const auto* texture : textures) {
        if (texture->Width() != width || texture->Height() != height) {
            throw std::invalid_argument("the frames of an animated PNG must share one size");
        }
    }
    // A single texture needs no delay, so its fps is not checked and may be 0.
    const std::uint16_t delay = textures.size() > 1 ? DelayFor(fps) : 0;
    Chunk header;
    std::vector<IDATChunk> frames;
    for (std::size_t i = 0; i < textures.size(); ++i) {
        Chunk frameHeader;
        frames.push_back(IDATChunk::FromTexture(*textures[i], frameHeader));
        // The image header is the first frame's: the default image and the frame size are its.
        if (i == 0) header = frameHeader;
    }
    // Built apart from stream, so that an exception during assembly leaves the caller's bytes
    // unchanged.
    std::vector<std::uint8_t> out;
    Append(out, Signature());
    header.Write(out);
    if (frames.size() == 1) {
        frames.front().Write(out);
    } else {
        acTLChunk(static_cast<std::uint32_t>(frames.size()), repeat ? 0u : 1u).Write(out);
        // One counter numbers both fcTL and fdAT chunks. Three frames give fcTL 0, IDAT, fcTL 1,
        // fdAT 2, fcTL 3, fdAT 4. The first frame stays an unnumbered IDAT, which viewers without
        // animation support can show.
        std::uint32_t sequence = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            fcTLChunk(sequence++, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 0, 0, delay, 1000, 0, 0).Write(out);
            if (i == 0) {
                frames[i].Write(out);
            } else {
                fdATChunk(sequence++, frames[i].ChunkData).Write(out);
            }
        }
    }
    Append(out, IENDChunk());
    Append(stream, out);
    return true;
}

std::vector<std::uint8_t> APNGEncoder::Encode(const std::vector<const engine::Texture2D*>& textures, bool repeat, float fps) {
    std::vector<std::uint8_t> out;
    // The result is not passed on, so a refused list of textures shows as an empty vector.
    Encode(out, textures, repeat, fps);
    return out;
}

} // namespace qv
