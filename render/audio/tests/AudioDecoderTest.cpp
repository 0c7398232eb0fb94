/*
 * Drives AudioDecoder directly, with no player or clip around it, on generated Ogg data, and
 * compares the floats that reach the sample callback with ReferenceDecode of the same data. A
 * decoder reports its parameters while it is constructed and delivers samples only as
 * GenerateSampleData is called, until that returns true. Live decoders are listed by id in a table
 * shared by the whole process, so each test has to leave it empty for the next. The file provider
 * can seek, while the memory provider pushes bytes forward from a stream and refuses to.
 */
#include "render/audio/AudioDecoder.h"

#include "OggTestUtil.h"
#include "engine/Log.h"
#include "native/QuorvaneLibVorbis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qv::AudioDecoder;
using qv::FileStreamProvider;
using qv::MemoryStreamProvider;

// Gathers what a decoder delivers: all floats joined in samples, and one entry per callback in
// counts. The callback captures this, so the object must stay in place and outlive the decoder;
// the tests declare it first for that reason.
struct Collected {
    std::vector<float> samples;
    std::vector<int> counts;
    qv::PlayerSampleCallback Callback() {
        return [this](const float* d, int n) {
            counts.push_back(n);
            samples.insert(samples.end(), d, d + n);
        };
    }
};

class AudioDecoderTest : public ::testing::Test {
protected:
    // The locals of the test body are destroyed before this runs, so a count above zero means an
    // id stayed listed after its decoder was gone.
    void TearDown() override { EXPECT_EQ(AudioDecoder::ActiveCount(), 0u); }
    oggtest::ScratchDir dir;
};

TEST_F(AudioDecoderTest, ReportsTheParametersAtConstructionAndTheSamplesStepByStep) {
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 30000, 2, 44100);
    Collected got;
    AudioDecoder decoder(11, "clip", 4096, std::make_unique<FileStreamProvider>(path), got.Callback());
    EXPECT_TRUE(decoder.IsInitialized());
    EXPECT_TRUE(AudioDecoder::IsActive(11));
    EXPECT_EQ(decoder.GetName(), "clip");
    EXPECT_EQ(decoder.GetSampleRate(), 44100);
    EXPECT_EQ(decoder.GetChannelCount(), 2);
    EXPECT_EQ(decoder.GetSamplesLength(), 30000);
    // Construction reads the parameters only; no sample may arrive before the first step.
    EXPECT_TRUE(got.counts.empty());
    int steps = 0;
    // The call that returns true ends the loop without being counted, so each counted step must
    // have made exactly one callback.
    while (!decoder.GenerateSampleData()) {
        ++steps;
        ASSERT_EQ(static_cast<int>(got.counts.size()), steps); // samples arrive during their step
    }
    EXPECT_TRUE(decoder.EndOfStream());
    EXPECT_EQ(got.samples, oggtest::ReferenceDecode(path));
    // Seeking works even after the end was reached. From frame 29000 of 30000 there are 1000
    // frames left, which in stereo makes the 2000 floats expected below.
    EXPECT_TRUE(decoder.SetPosition(29000));
    got.samples.clear();
    while (!decoder.GenerateSampleData()) {
    }
    EXPECT_EQ(got.samples.size(), 2000u);
    decoder.Destroy();
    EXPECT_FALSE(AudioDecoder::IsActive(11));
    EXPECT_FALSE(decoder.IsInitialized());
    // A destroyed decoder reports the end, so a loop that pulls until true still stops.
    EXPECT_TRUE(decoder.GenerateSampleData());
    EXPECT_FALSE(decoder.SetPosition(0));
    decoder.Destroy(); // twice is harmless
}

TEST_F(AudioDecoderTest, TwoLiveDecodersCannotShareAnIdButAFreedIdCanBeReused) {
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 5000, 1, 22050);
    Collected first;
    auto decoder = std::make_unique<AudioDecoder>(7, "first", 4096, std::make_unique<FileStreamProvider>(path),
                                                  first.Callback());
    Collected second;
    EXPECT_THROW(AudioDecoder(7, "second", 4096, std::make_unique<FileStreamProvider>(path), second.Callback()),
                 std::invalid_argument);
    // The constructor that threw must neither add an entry nor remove the one the first decoder
    // holds under the same id.
    EXPECT_EQ(AudioDecoder::ActiveCount(), 1u);
    // The failed construction left the first decoder listed and working.
    EXPECT_FALSE(decoder->GenerateSampleData());
    EXPECT_FALSE(first.samples.empty());
    EXPECT_TRUE(second.samples.empty());
    // Destruction alone frees the id, with no call to Destroy, and the next construction relies on
    // it.
    decoder.reset();
    EXPECT_FALSE(AudioDecoder::IsActive(7));
    AudioDecoder again(7, "again", 4096, std::make_unique<FileStreamProvider>(path), second.Callback());
    EXPECT_TRUE(again.IsInitialized());
}

TEST_F(AudioDecoderTest, MissingOrBrokenInputIsNotInitializedEndsAtOnceAndIsLogged) {
    // Starts with the Ogg page marker but stops after eight bytes, so the file can be opened and
    // still holds no stream.
    const std::string broken = oggtest::WriteBytes(dir.File("broken.ogg"), {'O', 'g', 'g', 'S', 0, 1, 2, 3});
    for (const std::string& path : {dir.File("missing.ogg"), broken, dir.File("")}) {
        SCOPED_TRACE(path);
        engine::LogCapture log;
        Collected got;
        AudioDecoder decoder(3, "named", 4096, std::make_unique<FileStreamProvider>(path), got.Callback());
        EXPECT_FALSE(decoder.IsInitialized());
        EXPECT_EQ(decoder.GetSampleRate(), 0);
        EXPECT_EQ(decoder.GetChannelCount(), 0);
        EXPECT_EQ(decoder.GetSamplesLength(), 0);
        EXPECT_TRUE(decoder.GenerateSampleData());
        EXPECT_FALSE(decoder.SetPosition(0));
        EXPECT_TRUE(got.samples.empty());
        const auto errors = log.Texts(engine::LogLevel::Error);
        // The step and the seek above were tried before the log is read, so exactly one entry also
        // shows that using a failed decoder logs nothing more.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("named"), std::string::npos);
    }
}

TEST_F(AudioDecoderTest, CallbacksForAnIdNotListedAreIgnored) {
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 5000, 2, 44100);
    Collected got;
    AudioDecoder decoder(21, "clip", 4096, std::make_unique<FileStreamProvider>(path), got.Callback());
    const float data[4] = {1, 2, 3, 4};
    // Id 22 was never listed, so its data must not end up with decoder 21, the only one alive.
    AudioDecoder::OnSamples(22, data, 4);
    AudioDecoder::OnParameters(22, 8000, 1, 5);
    EXPECT_TRUE(got.samples.empty());
    AudioDecoder::OnSamples(21, data, 4);
    EXPECT_EQ(got.samples.size(), 4u);
    decoder.Destroy();
    AudioDecoder::OnSamples(21, data, 4);
    AudioDecoder::OnParameters(21, 8000, 1, 5);
    EXPECT_EQ(got.samples.size(), 4u);
    // The parameters read at construction survive Destroy, and the late report of 8000 Hz did not
    // replace them.
    EXPECT_EQ(decoder.GetSampleRate(), 44100);
    // Lengths come in 64 bits and are kept in 32: one past the int range is the largest int, never
    // a wrapped small or negative number.
    AudioDecoder other(23, "long", 4096, std::make_unique<FileStreamProvider>(path), got.Callback());
    // Cut to its low 32 bits this length would read 17.
    AudioDecoder::OnParameters(23, 48000, 2, (std::int64_t{1} << 32) + 17);
    EXPECT_EQ(other.GetSamplesLength(), INT32_MAX);
    // A negative length is held at 0, the other end of the range.
    AudioDecoder::OnParameters(23, 48000, 2, -5);
    EXPECT_EQ(other.GetSamplesLength(), 0);
}

// Frees the native decoder, then fails.
class FailingProvider : public qv::AudioDataProviderBase {
public:
    bool Initialize(void*) override { return true; }
    bool Generate(void*, int) override { return true; }
    bool SetPosition(void*, int) override { return false; }
    // The native decoder is released before the throw, so the failure under test leaks nothing.
    // The exception must not leave AudioDecoder::Destroy, which logs its text instead.
    void Destroy(void* instance) override {
        native::DestroyFileDecoder(instance);
        throw std::runtime_error("device gone");
    }
};

TEST_F(AudioDecoderTest, AFailingDestroyIsLoggedAndTheIdIsFreedAllTheSame) {
    engine::LogCapture log;
    AudioDecoder decoder(31, "clip", 4096, std::make_unique<FailingProvider>(), {});
    decoder.Destroy();
    EXPECT_FALSE(AudioDecoder::IsActive(31));
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{"Unable to destroy audio decoder instance: device gone"});
}

TEST_F(AudioDecoderTest, MemoryProviderPushesOnlyTheOggBytesOfItsStream) {
    const std::vector<std::uint8_t> ogg = oggtest::SineOgg(60000, 2, 44100);
    const std::string path = oggtest::WriteBytes(dir.File("a.ogg"), ogg);
    // The Ogg data sits inside a larger stream, with other bytes before and after it.
    std::string wrapped(100, 'x');
    wrapped.append(ogg.begin(), ogg.end());
    wrapped.append(5000, 'y');
    auto stream = std::make_unique<std::istringstream>(wrapped);
    // The provider starts at the stream's current position, here just behind the 100 leading
    // bytes.
    stream->seekg(100);
    // The stream and the provider are both moved away below, so these plain pointers are the only
    // way to look at them later. They are valid while the decoder lives.
    std::istream* raw = stream.get();
    auto provider = std::make_unique<MemoryStreamProvider>(std::move(stream), static_cast<int>(ogg.size()));
    MemoryStreamProvider* memory = provider.get();
    Collected got;
    AudioDecoder decoder(41, "pushed", 4096, std::move(provider), got.Callback());
    ASSERT_TRUE(decoder.IsInitialized());
    EXPECT_EQ(decoder.GetChannelCount(), 2);
    int steps = 0;
    while (!decoder.GenerateSampleData()) ASSERT_LT(++steps, 100000);
    EXPECT_EQ(memory->BytesLeftToRead(), 0);
    // Position 100 plus the Ogg size means that none of the 5000 trailing bytes was consumed.
    EXPECT_EQ(raw->tellg(), static_cast<std::streamoff>(100 + ogg.size()));
    EXPECT_EQ(got.samples, oggtest::ReferenceDecode(path));
    // The decoder is initialized and its data was complete, yet a pushed stream cannot be rewound.
    EXPECT_FALSE(decoder.SetPosition(0));
}

TEST_F(AudioDecoderTest, MemoryProviderRefusesShortStreamsAndNoStream) {
    const std::vector<std::uint8_t> ogg = oggtest::SineOgg(60000, 2, 44100);
    {
        engine::LogCapture log;
        // Only the first 5000 bytes of the Ogg data, with a matching length, so here the stream
        // itself is too short.
        auto stream = std::make_unique<std::istringstream>(std::string(ogg.begin(), ogg.begin() + 5000));
        AudioDecoder decoder(51, "short", 4096, std::make_unique<MemoryStreamProvider>(std::move(stream), 5000), {});
        EXPECT_FALSE(decoder.IsInitialized());
        EXPECT_TRUE(log.Contains("Malformed ogg stream!"));
    }
    {
        // The length given is what counts, even when the stream holds more.
        auto stream = std::make_unique<std::istringstream>(std::string(ogg.begin(), ogg.end()));
        AudioDecoder decoder(52, "cut", 4096, std::make_unique<MemoryStreamProvider>(std::move(stream), 8000), {});
        EXPECT_FALSE(decoder.IsInitialized());
    }
    // A null stream is accepted by the constructor and gives an uninitialized decoder that is at
    // its end at once.
    AudioDecoder none(53, "none", 4096, std::make_unique<MemoryStreamProvider>(nullptr, 100), {});
    EXPECT_FALSE(none.IsInitialized());
    EXPECT_TRUE(none.GenerateSampleData());
}

} // namespace
