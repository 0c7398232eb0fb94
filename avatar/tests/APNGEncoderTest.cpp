/*
 * Tests PNG chunk reading and writing and the animated PNG encoder built on it. The chunk tests
 * compare bytes with hand-written and fixture data, then look chunks up in valid, reordered and
 * damaged files. The encoder tests walk the produced chunks to check order, sequence numbers and
 * timing, and finally have ffprobe read a file. Helpers supply single-colour textures and splice
 * extra chunks into an encoded PNG.
 */
#include "avatar/files/APNGEncoder.h"
#include "engine/Image.h"
#include "engine/PngCodec.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A fixture that can't be opened yields an empty vector, which shows up as a mismatch in the
// comparing test.
Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }

std::unique_ptr<engine::Texture2D> Square(engine::Color32 colour, int side = 8) {
    auto texture = std::make_unique<engine::Texture2D>(side, side, engine::TextureFormat::RGBA32, false);
    texture->SetPixels32(std::vector<engine::Color32>(static_cast<std::size_t>(side * side), colour));
    return texture;
}

// The kit's four private chunks as it writes them.
std::vector<APNGEncoder::Chunk> PrivateChunks() {
    // Four floats of four bytes each make 16 bytes, copied in the host's byte order; the golden
    // file therefore fits only hosts with the same order.
    Bytes rect;
    for (float v : {0.25f, 0.5f, 0.125f, 1.0f}) {
        std::uint8_t b[4];
        std::memcpy(b, &v, 4);
        rect.insert(rect.end(), b, b + 4);
    }
    return {APNGEncoder::Chunk::Make("rect", rect), APNGEncoder::Chunk::Make("mode", {0x03, 0x00}),
            APNGEncoder::Chunk::Make("dEYE", Text("{\"pupil\":0.4}")), APNGEncoder::Chunk::Make("dPTs", Text("abc"))};
}

// A PNG of the engine's codec with the chunks put in before its end chunk.
Bytes WithChunks(const Bytes& png, const std::vector<APNGEncoder::Chunk>& chunks) {
    // A PNG's end chunk has no data, so it is always 12 bytes: four each for length, type and CRC.
    // Inserting ahead of it keeps it last.
    Bytes out(png.begin(), png.end() - 12);
    for (const auto& chunk : chunks) chunk.Write(out);
    out.insert(out.end(), png.end() - 12, png.end());
    return out;
}

TEST(APNGChunk, ABuiltChunkIsWrittenWithItsLengthTypeDataAndCrc) {
    Bytes out;
    APNGEncoder::Chunk::Make("dPTs", Text("abc")).Write(out);
    // The CRC covers type and data but not the length field.
    const Bytes crcInput = Text("dPTsabc");
    const std::uint32_t crc = APNGEncoder::Chunk::Crc(crcInput);
    // The length 3 as a big-endian number, then the ASCII codes of dPTs and abc.
    Bytes expected{0, 0, 0, 3, 0x64, 0x50, 0x54, 0x73, 0x61, 0x62, 0x63};
    for (auto b : APNGExtensions::GetReverseBytes(crc)) expected.push_back(b);
    EXPECT_EQ(out, expected);
    // The end chunk's CRC is the well-known one.
    EXPECT_EQ(APNGEncoder::Chunk::Crc(Text("IEND")), 0xAE426082u);
}

TEST(APNGChunk, ThePrivateChunksMatchTheirGoldenBytes) {
    Bytes written;
    for (const auto& chunk : PrivateChunks()) chunk.Write(written);
    EXPECT_EQ(written, ReadFixture("private_chunks.bin"));
    const Bytes golden = ReadFixture("private_chunks.bin");
    // Read moves offset past the chunk it returns, so consecutive calls walk the file and must
    // finish exactly at its end.
    std::size_t offset = 0;
    for (const auto& chunk : PrivateChunks()) {
        const auto read = APNGEncoder::Chunk::Read(golden, offset);
        EXPECT_EQ(read.ChunkType, chunk.ChunkType);
        EXPECT_EQ(read.ChunkData, chunk.ChunkData);
        EXPECT_EQ(read.CRC, chunk.CRC);
    }
    EXPECT_EQ(offset, golden.size());
}

TEST(APNGChunk, PrivateChunksInAPngAreFoundAndTheImageStillDecodes) {
    const auto texture = Square({10, 200, 30, 255});
    const Bytes png = WithChunks(texture->EncodeToPNG(), PrivateChunks());
    for (const auto& chunk : PrivateChunks()) {
        const auto data = APNGEncoder::Chunk::GetChunk(chunk.ChunkType, png);
        ASSERT_TRUE(data) << chunk.ChunkType;
        EXPECT_EQ(*data, chunk.ChunkData);
    }
    std::string error;
    // Each private type starts with a lowercase letter, which in PNG marks a chunk that a decoder
    // may skip when it doesn't know it.
    auto decoded = engine::PngCodec::Decode(png, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->Width(), 8);
    EXPECT_EQ(decoded->Pixels().front(), (engine::Color32{10, 200, 30, 255}));
}

TEST(APNGChunk, GetChunkWalksEveryChunkAndTakesTheFirstMatch) {
    const auto texture = Square({1, 2, 3, 255});
    Bytes png = texture->EncodeToPNG();
    // Finding this one shows that the search does not stop at the end chunk.
    APNGEncoder::Chunk::Make("rect", Text("late")).Write(png); // after the end chunk
    EXPECT_EQ(APNGEncoder::Chunk::GetChunk("rect", png), Text("late"));
    const Bytes twice = WithChunks(texture->EncodeToPNG(), {APNGEncoder::Chunk::Make("rect", Text("one")), APNGEncoder::Chunk::Make("rect", Text("two"))});
    EXPECT_EQ(APNGEncoder::Chunk::GetChunk("rect", twice), Text("one"));
    EXPECT_FALSE(APNGEncoder::Chunk::GetChunk("dEYE", twice));
    // These bytes have no PNG signature and would throw if examined, so an empty result shows that
    // the type's length is checked first.
    EXPECT_FALSE(APNGEncoder::Chunk::GetChunk("rec", Bytes{1, 2, 3})) << "a three-letter type looks at nothing";
}

TEST(APNGChunk, TruncatedAndLyingPngsAreRefusedWithinTheirBytes) {
    const auto texture = Square({1, 2, 3, 255});
    const Bytes png = WithChunks(texture->EncodeToPNG(), {APNGEncoder::Chunk::Make("zzzz", Text("payload"))});
    const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1};
    Bytes lying(png);
    // Byte 8 is the top byte of the first length after the signature, turning 0x0000000D into
    // 0x7F00000D.
    lying[8] = 0x7F; // the header chunk claims two gigabytes
    // Eight signature bytes plus five of the eight that hold a chunk's length and type.
    Bytes shortHeader(png.begin(), png.begin() + 8 + 5);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The last case keeps 20 bytes: signature 8, length 4, type 4, and only 4 of the header's 13
    // data bytes. Each message fragment tells which check refused the input, not merely that one
    // did.
    const Case cases[] = {
        {"no PNG", jpeg, "signature incorrect."},
        {"shorter than a signature", Bytes{0x89, 0x50}, "signature incorrect."},
        {"length past the end", lying, "claims more"},
        {"cut inside a chunk header", shortHeader, "runs past the end"},
        {"cut inside a chunk", Bytes(png.begin(), png.begin() + 20), "claims more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)APNGEncoder::Chunk::GetChunk("zzzz", c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const PngChunkError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    APNGEncoder::Chunk header;
    // Dropping 20 bytes removes the end chunk and eight bytes of zzzz, leaving three of its seven
    // data bytes. The image data before it is whole, yet FromPng must still throw.
    EXPECT_THROW(APNGEncoder::IDATChunk::FromPng(Bytes(png.begin(), png.end() - 20), header), PngChunkError);
    EXPECT_EQ(APNGEncoder::Chunk::GetChunk("zzzz", png), Text("payload"));
}

TEST(APNGEncoder, OneTextureIsAPlainPng) {
    const auto texture = Square({255, 0, 0, 255});
    const Bytes png = APNGEncoder::Encode({texture.get()}, true, 30.0f);
    // A single texture gets neither animation control nor frame control chunks, even with looping
    // requested.
    EXPECT_FALSE(APNGEncoder::Chunk::GetChunk("acTL", png));
    EXPECT_FALSE(APNGEncoder::Chunk::GetChunk("fcTL", png));
    ASSERT_TRUE(APNGEncoder::Chunk::GetChunk("IDAT", png));
    auto decoded = engine::PngCodec::Decode(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Pixels().back(), (engine::Color32{255, 0, 0, 255}));
    EXPECT_TRUE(APNGEncoder::Encode({}, true, 30.0f).empty());
    Bytes stream;
    // With no textures the stream overload reports false and writes nothing.
    EXPECT_FALSE(APNGEncoder::Encode(stream, {}, true, 30.0f));
    EXPECT_TRUE(stream.empty());
}

TEST(APNGEncoder, FramesCarryTheirSequenceNumbersDelaysAndPlays) {
    const auto a = Square({255, 0, 0, 255}), b = Square({0, 255, 0, 255}), c = Square({0, 0, 255, 255});
    const Bytes apng = APNGEncoder::Encode({a.get(), b.get(), c.get()}, false, 30.0f);
    std::vector<std::pair<std::string, std::uint32_t>> order; // type and sequence number
    // Starts after the eight-byte PNG signature.
    std::size_t offset = 8;
    APNGEncoder::Chunk header;
    while (offset < apng.size()) {
        const auto chunk = APNGEncoder::Chunk::Read(apng, offset);
        // Rebuilding the chunk from its type and data recomputes the CRC, so a wrong stored one is
        // caught.
        EXPECT_EQ(chunk.CRC, APNGEncoder::Chunk::Make(chunk.ChunkType, chunk.ChunkData).CRC) << chunk.ChunkType;
        // Chunk types without a sequence number keep 0 in the recorded order.
        std::uint32_t sequence = 0;
        if (chunk.ChunkType == "fcTL" || chunk.ChunkType == "fdAT") {
            std::size_t at = 0;
            sequence = APNGExtensions::ReadUInt32(chunk.ChunkData, at);
        }
        if (chunk.ChunkType == "fcTL") {
            // Bytes 20 to 23 of a frame control chunk hold the delay as a fraction, two bytes each
            // for numerator and denominator. At 30 frames a second that is 33/1000 of a second.
            EXPECT_EQ(chunk.ChunkData[20], 0);
            EXPECT_EQ(chunk.ChunkData[21], 33);
            EXPECT_EQ((chunk.ChunkData[22] << 8) | chunk.ChunkData[23], 1000);
        }
        if (chunk.ChunkType == "acTL") {
            EXPECT_EQ(chunk.ChunkData, (Bytes{0, 0, 0, 3, 0, 0, 0, 1})) << "three frames, played once";
        }
        if (chunk.ChunkType == "IHDR") header = chunk;
        order.emplace_back(chunk.ChunkType, sequence);
    }
    // Frame control and frame data chunks share one counter. The first frame's pixels go in a
    // plain IDAT, which has no number, so the second frame takes 1 and 2 and the third 3 and 4.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"IHDR", 0}, {"acTL", 0}, {"fcTL", 0}, {"IDAT", 0}, {"fcTL", 1}, {"fdAT", 2}, {"fcTL", 3}, {"fdAT", 4}, {"IEND", 0}};
    EXPECT_EQ(order, expected);
    // The animation's header must equal the one made from the first frame alone.
    APNGEncoder::Chunk firstHeader;
    APNGEncoder::IDATChunk::FromTexture(*a, firstHeader);
    EXPECT_EQ(header.ChunkData, firstHeader.ChunkData);
    // With looping on, the play count is 0, which in APNG means endless.
    EXPECT_EQ(APNGEncoder::Chunk::GetChunk("acTL", APNGEncoder::Encode({a.get(), b.get()}, true, 30.0f)), (Bytes{0, 0, 0, 2, 0, 0, 0, 0}));

    // Delays are in milliseconds and rounded: 1000/24 = 41.67 becomes 42, 1000/30 = 33.3 becomes
    // 33, and the tie 1000/16 = 62.5 goes to 62. A rate of zero is refused.
    EXPECT_EQ(APNGEncoder::DelayFor(16.0f), 62);
    EXPECT_EQ(APNGEncoder::DelayFor(24.0f), 42);
    EXPECT_EQ(APNGEncoder::DelayFor(30.0f), 33);
    EXPECT_THROW(APNGEncoder::DelayFor(0.0f), std::invalid_argument);
    // All frames must have one size, so a 16-pixel square beside an 8-pixel one is refused.
    const auto big = Square({0, 0, 0, 255}, 16);
    EXPECT_THROW(APNGEncoder::Encode({a.get(), big.get()}, true, 10.0f), std::invalid_argument);
}

TEST(APNGEncoder, AnIndependentReaderSeesFourFramesAndTheirDelays) {
    const auto a = Square({255, 0, 0, 255}), b = Square({0, 255, 0, 255}), c = Square({0, 0, 255, 255}), d = Square({255, 255, 0, 255});
    const Bytes apng = APNGEncoder::Encode({a.get(), b.get(), c.get(), d.get()}, true, 4.0f);
    // The process id keeps test processes running at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() / ("qv-apng-" + std::to_string(::getpid()) + ".png");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(apng.data()), static_cast<std::streamsize>(apng.size()));
    // The test needs ffprobe and timeout on the path. Error text is merged into the output, where
    // it upsets the line count and appears in the failure message; the time limit stops a hanging
    // probe from blocking the run.
    const std::string command = "timeout 30 ffprobe -v error -f apng -show_entries frame=pkt_duration_time -of csv=p=0 '" + file.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    std::filesystem::remove(file);
    std::istringstream lines(output);
    std::vector<std::string> durations;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) durations.push_back(line);
    }
    // Must be fatal, as an empty list would let the loop below pass without checking anything.
    ASSERT_EQ(durations.size(), 4u) << output;
    // Four frames a second give 250/1000 of a second; 0.25 is exact in binary, so plain equality
    // works.
    for (const auto& duration : durations) EXPECT_EQ(std::stod(duration), 0.25) << output;
}

} // namespace
} // namespace qv
