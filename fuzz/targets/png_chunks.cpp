// PNG files carrying the avatar kit's private chunks: finding a chunk answers its data, none, or a
// refusal with a reason, and never reads past the bytes; a found chunk lies inside them.
#include "fuzz/FuzzSupport.h"

#include "avatar/files/APNGEncoder.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const char* type : {"rect", "mode", "dEYE", "dPTs", "IDAT"}) {
        try {
            const auto found = qv::APNGEncoder::Chunk::GetChunk(type, bytes);
            qvfuzz::Check(!found || found->size() + 16 <= size, "a found chunk is larger than its PNG");
        } catch (const qv::PngChunkError& error) {
            qvfuzz::Check(error.what()[0] != '\0', "a PNG was refused without a reason");
        }
    }
    try {
        qv::APNGEncoder::Chunk header;
        const auto frame = qv::APNGEncoder::IDATChunk::FromPng(bytes, header);
        qvfuzz::Check(frame.ChunkData.size() <= size, "a frame holds more data than its PNG");
        qvfuzz::Check(frame.CRC == qv::APNGEncoder::Chunk::Make("IDAT", frame.ChunkData).CRC, "a frame's CRC is wrong");
    } catch (const qv::PngChunkError&) {
    }
    return 0;
}
