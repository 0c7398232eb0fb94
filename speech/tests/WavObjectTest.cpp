/*
 * Builds small WAV files chunk by chunk in a temporary directory and checks what WavObject makes
 * of them, then checks the bytes it writes itself. The reading tests wrap a format chunk and a
 * DataBody in Riff, put the result on disk and load it, mostly through ReadFile. kValues ties the
 * two sides together: DataBody encodes it and the tests compare the decoded samples or their count
 * with it. The writing tests go the other way and compare the output with a stored file or with
 * single bytes. Each test has its own directory, so their order does not matter.
 */
#include "speech/WavObject.h"

#include "SpeechTestSupport.h"
#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

using namespace qv::testing;

// A new WavObject serves each call, so null means that this very read failed and no earlier data
// can show through. The returned pointer shares ownership and outlives the local object.
std::shared_ptr<WavFileData> ReadFile(const fs::path& path) {
    WavObject wav(std::make_shared<NormalFileHandle>(path), WavFileMode::ReadWav);
    return wav.ReadWav() ? wav.FileData() : nullptr;
}

// Sample values every encoding can hold exactly after scaling.
const std::vector<double> kValues = {0.0, 0.5, -0.5, 0.25, -1.0, 1.0, -0.125};

// Full scale is the largest positive integer, so 1.0 becomes 32767 in 16 bits and -1.0 becomes
// -32767; the lowest integer never occurs here. 0.5 gives 16383.5, which rounds to 16384. A bit
// depth other than 16, 24 or 32 matches no branch and gives an empty body.
Bytes DataBody(int bits, bool floats) {
    Bytes b;
    for (double v : kValues) {
        if (bits == 16) Put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0))));
        if (bits == 24) Put24(b, static_cast<std::int32_t>(std::lround(v * 8388607.0)));
        // The bit pattern of the float is stored. A plain conversion to an integer would turn 0.5
        // into 0.
        if (bits == 32 && floats) Put32(b, std::bit_cast<std::uint32_t>(static_cast<float>(v)));
        if (bits == 32 && !floats) Put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(v * 2147483647.0))));
    }
    return b;
}

const Bytes kPcmGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Differs from kPcmGuid only in its first byte. The format extension test spells out these bytes
// in the same order.
const Bytes kFloatGuid = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// One file to read. The bits must agree with both the format chunk and the data body in the
// chunks, because the test compares them with what was read. The name becomes the file name and
// the label of a failure.
struct Layout {
    const char* name;
    int bits;
    bool floats;
    std::vector<Bytes> chunks;
};

// All entries carry the same kValues and differ in encoding, in the size of the format chunk and
// in the chunks around the data. A new entry needs the same bit depth in three places: the bits
// field, FormatBody and DataBody.
std::vector<Layout> Layouts() {
    // The list has a chunk nested in its body, so it has to be skipped as a whole by its outer
    // size. The nested text is three bytes long, an odd size as well.
    const Bytes list = Chunk("LIST", [] { Bytes b; PutText(b, "INFO"); const Bytes s = Chunk("ISFT", {'x', 'y', 'z'}); b.insert(b.end(), s.begin(), s.end()); return b; }());
    const Bytes junk = Chunk("junk", Bytes(13, 0xEE)); // odd size: a pad byte follows
    // Stands behind the data chunk. A reader running on to the end of the file would take these 24
    // bytes for 12 more 16-bit samples, and the count check would fail.
    const Bytes after = Chunk("cue ", Bytes(24, 0x77));
    Bytes factBody;
    Put32(factBody, static_cast<std::uint32_t>(kValues.size()));
    const Bytes fact = Chunk("fact", factBody);
    return {
        {"pcm16_plain", 16, false, {Chunk("fmt ", FormatBody(1, 1, 22050, 16)), Chunk("data", DataBody(16, false))}},
        {"pcm16_list_junk_and_trailer", 16, false,
         {Chunk("fmt ", FormatBody(1, 1, 22050, 16)), list, junk, Chunk("data", DataBody(16, false)), after}},
        {"pcm24_fmt18_junk", 24, false, {Chunk("fmt ", FormatBody(1, 1, 22050, 24, 18)), junk, Chunk("data", DataBody(24, false))}},
        {"pcm24_extensible_list", 24, false,
         {Chunk("fmt ", FormatBody(0xFFFE, 1, 22050, 24, 40, kPcmGuid)), list, Chunk("data", DataBody(24, false))}},
        {"pcm32_int", 32, false, {Chunk("fmt ", FormatBody(1, 1, 22050, 32)), list, Chunk("data", DataBody(32, false))}},
        {"pcm32_int_extensible", 32, false,
         {Chunk("fmt ", FormatBody(0xFFFE, 1, 22050, 32, 40, kPcmGuid)), fact, Chunk("data", DataBody(32, false))}},
        {"float32_fact_list", 32, true,
         {Chunk("fmt ", FormatBody(3, 1, 22050, 32, 18)), fact, list, Chunk("data", DataBody(32, true)), after}},
        {"float32_list_before_fact", 32, true,
         {Chunk("fmt ", FormatBody(3, 1, 22050, 32, 18)), list, fact, Chunk("data", DataBody(32, true))}},
        {"float32_no_fact", 32, true, {Chunk("fmt ", FormatBody(3, 1, 22050, 32)), Chunk("data", DataBody(32, true))}},
        {"float32_extensible", 32, true,
         {Chunk("fmt ", FormatBody(0xFFFE, 1, 22050, 32, 40, kFloatGuid)), junk, Chunk("data", DataBody(32, true))}},
    };
}

TEST(WavObjectTest, ReadsEveryLayoutToTheSameSamples) {
    SpeechTempDir dir;
    for (const Layout& layout : Layouts()) {
        const fs::path path = dir.Root() / (std::string(layout.name) + ".wav");
        WriteBytes(path, Riff(layout.chunks));
        const auto data = ReadFile(path);
        ASSERT_NE(data, nullptr) << layout.name;
        EXPECT_EQ(data->BITS_PER_SAMPLE, layout.bits) << layout.name;
        EXPECT_EQ(data->SAMPLE_RATE, 22050u) << layout.name;
        EXPECT_EQ(data->DATASTRING, "data") << layout.name;
        // Must stop the test on a mismatch, as the loop below indexes SAMPLES up to the size of
        // kValues.
        ASSERT_EQ(data->SAMPLES.size(), kValues.size()) << layout.name;
        // One 16-bit step is about 0.00003. 0.5 is stored as 16384 and returns as 16384 / 32767,
        // half a step too high. The wider encodings are far finer, so 1e-6 is enough for them.
        const double tolerance = layout.bits == 16 ? 1.0 / 32767 : 1e-6;
        for (std::size_t i = 0; i < kValues.size(); ++i) {
            EXPECT_NEAR(data->SAMPLES[i], kValues[i], tolerance) << layout.name << " sample " << i;
        }
    }
}

TEST(WavObjectTest, ReadsTheFormatExtensionAndFactFields) {
    SpeechTempDir dir;
    Bytes factBody;
    Put32(factBody, 7);
    WriteBytes(dir.Root() / "x.wav", Riff({Chunk("fmt ", FormatBody(0xFFFE, 1, 48000, 32, 40, kFloatGuid)),
                                           Chunk("fact", factBody), Chunk("data", DataBody(32, true))}));
    const auto data = ReadFile(dir.Root() / "x.wav");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->FORMAT_CHUNK_SIZE, 40u);
    // A 40-byte format chunk has 16 basic bytes and the two bytes of this size field, which leaves
    // 22 for the extension.
    EXPECT_EQ(data->CB_SIZE, 22);
    EXPECT_EQ(data->VALID_BITS_PER_SAMPLE, 32);
    EXPECT_EQ(data->CHANNEL_MASK, 4u);
    EXPECT_EQ(data->SUB_FORMAT, "03-00-00-00-00-00-10-00-80-00-00-AA-00-38-9B-71");
    EXPECT_EQ(data->FACT, "fact");
    EXPECT_EQ(data->FACT_SAMPLE_LENGTH, 7u);
}

// Samples are divided by the largest positive value, so the lowest integer lands just beyond -1:
// -32768 / 32767 is about -1.00003. The reader is expected to pass that on without clamping.
TEST(WavObjectTest, ExtremesOfEachIntegerSize) {
    SpeechTempDir dir;
    Bytes b16;
    Put16(b16, 0x8000);
    Bytes b24;
    Put24(b24, -8388608);
    struct Case {
        int bits;
        Bytes body;
        float expected;
    } cases[] = {{16, b16, -32768.0f / 32767.0f}, {24, b24, -8388608.0f / 8388607.0f}};
    for (const Case& c : cases) {
        WriteBytes(dir.Root() / "e.wav",
                   Riff({Chunk("fmt ", FormatBody(1, 1, 8000, static_cast<std::uint16_t>(c.bits))), Chunk("data", c.body)}));
        const auto data = ReadFile(dir.Root() / "e.wav");
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->SAMPLES.size(), 1u);
        EXPECT_FLOAT_EQ(data->SAMPLES[0], c.expected) << c.bits;
        // Needed besides the check above: EXPECT_FLOAT_EQ accepts a few neighbouring floats, and
        // the 24-bit result is the very next float after -1, so a clamped -1 would pass there.
        EXPECT_LT(data->SAMPLES[0], -1.0f);
    }
}

// Nine bytes of value 200 must come back as nine zeros: the number of samples is kept, their
// content is not decoded.
TEST(WavObjectTest, EightBitFilesGiveTheirCountOfZeros) {
    SpeechTempDir dir;
    WriteBytes(dir.Root() / "u8.wav", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 8)), Chunk("data", Bytes(9, 200))}));
    const auto data = ReadFile(dir.Root() / "u8.wav");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->SAMPLES, std::vector<float>(9, 0.0f));
}

TEST(WavObjectTest, AShortFileGivesTheSamplesItHolds) {
    SpeechTempDir dir;
    Bytes file = Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), Chunk("data", DataBody(16, false))});
    // Claim a huge data chunk (as a streamed recording does) and cut the last sample in half.
    const std::size_t sizeAt = file.size() - kValues.size() * 2 - 4;
    // The seven samples take the last 14 bytes, so the four size bytes in front of them begin 18
    // bytes before the end.
    file[sizeAt] = file[sizeAt + 1] = file[sizeAt + 2] = file[sizeAt + 3] = 0xFF;
    // Leaves 13 data bytes: six whole samples and a stray byte, which must not become a seventh
    // sample.
    file.pop_back();
    WriteBytes(dir.Root() / "short.wav", file);
    const auto data = ReadFile(dir.Root() / "short.wav");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->SAMPLES.size(), kValues.size() - 1);
    EXPECT_NEAR(data->SAMPLES[1], 0.5, 1.0 / 32767);
}

// One WavObject is kept while the file under its path is replaced, so a failed read has earlier
// data that it could lose.
TEST(WavObjectTest, UnreadableFilesFailWithALoggedErrorAndKeepEarlierData) {
    SpeechTempDir dir;
    const fs::path path = dir.Root() / "f.wav";
    WriteBytes(path, Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), Chunk("data", DataBody(16, false))}));
    WavObject wav(std::make_shared<NormalFileHandle>(path), WavFileMode::ReadWav);
    ASSERT_TRUE(wav.ReadWav());
    const auto before = wav.FileData();

    // The first entry has twelve bytes, the length of a RIFF header, so its content is wrong
    // rather than its size. The last one is an empty file.
    const std::vector<Bytes> broken = {
        {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', 0, 0},
        Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16))}),          // no data chunk
        Riff({Chunk("data", DataBody(16, false))}),                 // data before any format
        Riff({Chunk("fmt ", Bytes(10, 0)), Chunk("data", Bytes(4, 0))}), // format chunk too small
        {},
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        WriteBytes(path, broken[i]);
        // A new capture for each round, so the count of one error belongs to this read alone.
        engine::LogCapture log;
        EXPECT_FALSE(wav.ReadWav()) << i;
        EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u) << i;
        EXPECT_TRUE(log.Contains("Error reading wav file: ")) << i;
        // Compares pointers: FileData must still be the same object, not an equal copy.
        EXPECT_EQ(wav.FileData(), before) << i;
    }
    fs::remove(path);
    EXPECT_FALSE(wav.ReadWav());
}

// Sizes in a header are claims: nothing is sized by them beyond what the file holds.
TEST(WavObjectTest, HostileSizesReadOnlyWhatTheFileHolds) {
    SpeechTempDir dir;
    const fs::path path = dir.Root() / "hostile.wav";
    // Overwrites bytes 4 to 7, the size behind the four-letter id, lowest byte first: 0xFFFFFFF0
    // is stored as F0 FF FF FF. The chunk is taken by value, so the shared data chunk stays intact
    // for the other cases.
    auto withSize = [](Bytes chunk, std::uint32_t size) {
        for (int i = 0; i < 4; ++i) chunk[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        return chunk;
    };
    const Bytes data = Chunk("data", DataBody(16, false));
    struct Case {
        const char* name;
        Bytes file;
        bool reads;
        std::size_t samples;
    };
    // A false size in front of the data hides the data chunk and the read fails, while a false
    // size on the data chunk itself is cut to the bytes present. With 64 bits, the 14 bytes hold
    // 14 / 8 = 1 whole sample. With zero bits there is no sample size to divide by, and the read
    // succeeds with no samples.
    const Case cases[] = {
        {"a chunk claiming 4 GB", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), withSize(Chunk("junk", Bytes(8, 0)), 0xFFFFFFFFu), data}),
         false, 0},
        {"a format chunk claiming 4 GB", Riff({withSize(Chunk("fmt ", FormatBody(1, 1, 8000, 16)), 0xFFFFFFF0u), data}), false, 0},
        {"a data chunk claiming 4 GB", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), withSize(data, 0xFFFFFFFFu)}), true,
         kValues.size()},
        {"64-bit samples claiming 4 GB", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 64)), withSize(data, 0xFFFFFFFFu)}), true,
         kValues.size() * 2 / 8},
        {"no bits per sample", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 0)), data}), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        engine::LogCapture log;
        const auto read = ReadFile(path);
        EXPECT_EQ(read != nullptr, c.reads);
        if (read) {
            EXPECT_EQ(read->SAMPLES.size(), c.samples);
        } else {
            EXPECT_TRUE(log.Contains("Error reading wav file: "));
        }
    }
}

TEST(WavObjectTest, WriterMatchesTheGoldenFile) {
    SpeechTempDir dir;
    WavFileData data = WavObject::ConstructHeaderPrototype(22050, 1, 1);
    data.SAMPLES = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, -0.25f, 0.1f, -0.1f, 0.999f};
    const fs::path path = dir.Root() / "out.wav";
    WavObject writer(std::make_shared<NormalFileHandle>(path), WavFileMode::WriteWav);
    ASSERT_TRUE(writer.WriteWav(data));
    EXPECT_EQ(ReadBytes(path), ReadBytes(SpeechFixtures() / "wav" / "golden_22050_mono_10.wav"));
    // WriteWav fills the sizes into the caller's data: ten samples of two bytes make 20, and the
    // 36 header bytes counted by the RIFF size bring it to 56.
    EXPECT_EQ(data.CHUNKSIZE, 56u);
    EXPECT_EQ(data.DATACHUNK_SIZE, 20u);

    const auto back = ReadFile(path);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->SAMPLES.size(), data.SAMPLES.size());
    for (std::size_t i = 0; i < data.SAMPLES.size(); ++i) EXPECT_NEAR(back->SAMPLES[i], data.SAMPLES[i], 1.0 / 32767);
}

// Without the clamp 1.0001 would scale to 32770 and wrap to -32766, a loud click. Values below the
// range end at -32767, infinity at 32767, and a NaN is written as 0.
TEST(WavObjectTest, WriterClampsInsteadOfWrapping) {
    SpeechTempDir dir;
    WavFileData data = WavObject::ConstructHeaderPrototype(8000, 1, 1);
    data.SAMPLES = {1.5f, -3.0f, 1.0001f, std::numeric_limits<float>::infinity(), std::nanf("")};
    const fs::path path = dir.Root() / "loud.wav";
    ASSERT_TRUE(WavObject(std::make_shared<NormalFileHandle>(path), WavFileMode::WriteWav).WriteWav(data));
    const Bytes bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 10u);
    const std::int16_t expected[] = {32767, -32767, 32767, 32767, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        // The samples follow a 44-byte header, low byte first. The cast restores the sign: bytes
        // 01 and 80 combine to 32769, which becomes -32767.
        EXPECT_EQ(static_cast<std::int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8)), expected[i]) << i;
    }
}

// The mode has to be checked before the file is opened, since opening it for writing would already
// create it.
TEST(WavObjectTest, WrongModeTouchesNoFile) {
    SpeechTempDir dir;
    const fs::path path = dir.Root() / "none.wav";
    WavFileData data = WavObject::ConstructHeaderPrototype(8000, 1, 1);
    data.SAMPLES = {0.5f};
    EXPECT_FALSE(WavObject(std::make_shared<NormalFileHandle>(path), WavFileMode::ReadWav).WriteWav(data));
    EXPECT_FALSE(fs::exists(path));
    // A readable file is put in place first, so only the mode can make the next read fail.
    WriteBytes(path, Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), Chunk("data", DataBody(16, false))}));
    WavObject writer(std::make_shared<NormalFileHandle>(path), WavFileMode::WriteWav);
    EXPECT_FALSE(writer.ReadWav());
    EXPECT_EQ(writer.FileData(), nullptr);
}

TEST(WavObjectTest, HeaderPrototypeAndDataSize) {
    const WavFileData d = WavObject::ConstructHeaderPrototype(44100, 2, 1);
    EXPECT_EQ(d.BYTE_RATE, 44100u * 2 * 2);
    EXPECT_EQ(d.BLOCK_ALIGN, 4);
    EXPECT_EQ(d.BITS_PER_SAMPLE, 16);
    EXPECT_EQ(d.FACT, "fact");
    EXPECT_EQ(d.DATASTRING, "data");
    EXPECT_TRUE(d.SAMPLES.empty());
    // Two bytes for a sample: an empty list gives 0 and five samples give 10.
    EXPECT_EQ(WavObject::CalculateDataSize({}), 0);
    EXPECT_EQ(WavObject::CalculateDataSize(std::vector<float>(5)), 10);
}

} // namespace
} // namespace qv
