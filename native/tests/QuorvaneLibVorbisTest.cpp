/*
 * Decodes Ogg Vorbis data through the native decoder functions and checks the samples, stream
 * parameters and log messages they hand back. Inputs are sine waves encoded on the spot, plus
 * damaged variants. Each test creates a decoder, initializes it from a file or from pushed bytes,
 * steps it until it reports the end, and destroys it. The callbacks carry no user pointer, so they
 * write through the global recorder, which the fixture points at its own Recorder; the phase
 * stored there tells during which call an event arrived.
 */
#include "native/QuorvaneLibVorbis.h"

#include "tools/ogg/OggWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the callbacks saw, in order.
struct Event {
    // The kind decides what the numbers mean: for Parameters, a is the rate, b the channel count
    // and length the frames; for Samples, a is the number of floats and the rest stay 0; Log uses
    // only the message.
    enum Kind { Log, Parameters, Samples } kind;
    std::uint32_t id;
    std::int32_t a = 0, b = 0;
    std::int64_t length = 0;
    std::string message;
    int phase; // the call the event arrived in
};

// The tests set phase before a call and each callback copies it into its event. The samples of all
// hand-overs are joined here, interleaved by channel.
struct Recorder {
    std::vector<Event> events;
    std::vector<float> samples;
    int phase = 0;
};
Recorder* recorder = nullptr;

void OnLog(std::uint32_t id, const char* message) {
    recorder->events.push_back({Event::Log, id, 0, 0, 0, message, recorder->phase});
}
// count is in floats, not frames. The data is copied at once, so nothing here depends on the
// decoder's buffer after the callback returns.
void OnSamples(std::uint32_t id, const float* data, std::int32_t count) {
    recorder->events.push_back({Event::Samples, id, count, 0, 0, {}, recorder->phase});
    recorder->samples.insert(recorder->samples.end(), data, data + count);
}
void OnParameters(std::uint32_t id, std::int32_t rate, std::int32_t channels, std::int64_t length) {
    recorder->events.push_back({Event::Parameters, id, rate, channels, length, {}, recorder->phase});
}

// Left unscoped so that the values convert to the int phase in Recorder and Event.
enum Phase { CREATE = 0, INIT = 1, GENERATE = 2 };

class VorbisDecoding : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = &rec;
        // The test's name is part of the path, so tests of this fixture do not share a directory.
        dir = fs::temp_directory_path() / ("qv_native_ogg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        recorder = nullptr;
        // With an error code a failed removal is ignored instead of throwing out of the teardown.
        std::error_code error;
        fs::remove_all(dir, error);
    }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path reaches a decoder.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::vector<std::uint8_t> Sine(int frames, int channels, int rate) {
        return qv::tools::EncodeOggVorbis(qv::tools::SineWave(frames, channels, rate, 440.0f),
                                          {channels, rate, 0.4f, 7});
    }

    void* Create(std::uint32_t id, std::int32_t bufferSize = 4096) {
        rec.phase = CREATE;
        return native::CreateDecoder(id, bufferSize, &OnLog, &OnSamples, &OnParameters);
    }

    // Steps until the end; returns the step count.
    int DecodeAll(void* handle) {
        rec.phase = GENERATE;
        int steps = 0;
        // 0 means a step was made and more may follow; anything else ends the loop. The limit of a
        // million steps turns a decoder that never ends into a failure instead of a hang.
        while (native::GenerateFileSampleData(handle) == 0) {
            ++steps;
            EXPECT_LT(steps, 1000000);
            if (steps >= 1000000) break;
        }
        return steps;
    }

    // Returns copies, so a result stays valid when rec is replaced or more events arrive.
    std::vector<Event> Of(Event::Kind kind) const {
        std::vector<Event> out;
        for (const Event& e : rec.events) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }

    Recorder rec;
    fs::path dir;
};

// frames counts samples per channel, so the floats to expect are frames times channels.
struct Format {
    int channels;
    int rate;
    int frames;
};

TEST_F(VorbisDecoding, ParametersComeDuringInitializationThenSamplesInWholeFramesOfAtMost2048Floats) {
    for (const Format f : {Format{1, 8000, 9000}, Format{1, 22050, 30000}, Format{2, 44100, 50000},
                           Format{2, 48000, 1000}, Format{3, 48000, 20000}}) {
        SCOPED_TRACE(std::to_string(f.channels) + " channels, " + std::to_string(f.rate) + " Hz");
        // Assigns into the same object, so the global recorder still points at it while the events
        // and samples start empty.
        rec = Recorder{};
        const std::string path = Write("sine.ogg", Sine(f.frames, f.channels, f.rate));
        void* handle = Create(42);
        ASSERT_NE(handle, nullptr);
        rec.phase = INIT;
        ASSERT_EQ(native::InitializeFileDecoder(handle, path.c_str()), 1);
        const auto params = Of(Event::Parameters);
        ASSERT_EQ(params.size(), 1u);
        EXPECT_EQ(params[0].phase, INIT);
        EXPECT_EQ(params[0].id, 42u);
        EXPECT_EQ(params[0].a, f.rate);
        EXPECT_EQ(params[0].b, f.channels);
        // The length is in frames: 50000 for the 44100 Hz stereo case, although 100000 floats will
        // be handed over.
        EXPECT_EQ(params[0].length, f.frames);
        EXPECT_TRUE(Of(Event::Samples).empty());

        const int steps = DecodeAll(handle);
        const auto samples = Of(Event::Samples);
        EXPECT_EQ(static_cast<int>(samples.size()), steps); // one hand-over per step that did not end
        for (const Event& e : samples) {
            EXPECT_EQ(e.phase, GENERATE);
            EXPECT_EQ(e.id, 42u);
            EXPECT_GT(e.a, 0);
            EXPECT_LE(e.a, native::MAX_SAMPLES_PER_CALLBACK);
            // A hand-over never splits a frame. With three channels a limit of 2048 floats would
            // allow 2046 at most, since 2048 is not a multiple of 3.
            EXPECT_EQ(e.a % f.channels, 0);
        }
        ASSERT_EQ(rec.samples.size(), static_cast<std::size_t>(f.frames) * f.channels);
        // Lossy, but plainly the sine that went in (coupling of many channels blurs more).
        if (f.channels > 2) {
            native::DestroyFileDecoder(handle);
            continue;
        }
        const auto original = qv::tools::SineWave(f.frames, f.channels, f.rate, 440.0f);
        // Compares the energy of the difference with that of the original, so the limit does not
        // depend on length or loudness. If every sample were off by a tenth of its value, the
        // ratio would be 0.1 squared, just 0.01.
        double error = 0.0, energy = 0.0;
        for (std::size_t i = 0; i < original.size(); ++i) {
            error += std::pow(rec.samples[i] - original[i], 2);
            energy += std::pow(original[i], 2);
        }
        EXPECT_LT(error / energy, 0.01);
        // Ended stays ended.
        EXPECT_EQ(native::GenerateFileSampleData(handle), 1);
        EXPECT_EQ(Of(Event::Samples).size(), samples.size());
        native::DestroyFileDecoder(handle);
    }
}

TEST_F(VorbisDecoding, SeekingGivesTheSameSamplesAsDecodingThroughAndCanStartOver) {
    const int frames = 60000;
    const std::string path = Write("sine.ogg", Sine(frames, 2, 44100));
    void* handle = Create(1);
    ASSERT_EQ(native::InitializeFileDecoder(handle, path.c_str()), 1);
    DecodeAll(handle);
    // A copy, because rec.samples is cleared and refilled for each position below.
    const std::vector<float> whole = rec.samples;
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(frames) * 2);

    // Positions are frames, so each skips two floats: 30001 leaves 120000 - 60002 = 59998 floats,
    // and frames - 5 leaves 10. Every seek here starts from a decoder that has already reached its
    // end, so it must also bring that decoder back to life.
    for (const int position : {0, 1, 1023, 30001, frames - 5}) {
        rec.samples.clear();
        ASSERT_EQ(native::SetFilePosition(handle, path.c_str(), position), 1) << position;
        DecodeAll(handle);
        ASSERT_EQ(rec.samples.size(), whole.size() - static_cast<std::size_t>(position) * 2) << position;
        for (std::size_t i = 0; i < rec.samples.size(); ++i) {
            ASSERT_NEAR(rec.samples[i], whole[static_cast<std::size_t>(position) * 2 + i], 1e-6f)
                << "position " << position << ", float " << i;
        }
    }
    // A negative position and one past the last frame are both refused with 0.
    EXPECT_EQ(native::SetFilePosition(handle, path.c_str(), -1), 0);
    EXPECT_EQ(native::SetFilePosition(handle, path.c_str(), frames + 100), 0);
    native::DestroyFileDecoder(handle);
}

TEST_F(VorbisDecoding, SeekOnADecoderNotOpenYetOpensTheFile) {
    const std::string path = Write("sine.ogg", Sine(5000, 1, 22050));
    void* handle = Create(3);
    // There is no InitializeFileDecoder call before this. Of 5000 mono frames, starting at 4000
    // leaves 1000 samples.
    ASSERT_EQ(native::SetFilePosition(handle, path.c_str(), 4000), 1);
    DecodeAll(handle);
    EXPECT_EQ(rec.samples.size(), 1000u);
    native::DestroyFileDecoder(handle);
}

// Damaged inputs: each is refused when opened or decodes what it can and ends; never a crash.
TEST_F(VorbisDecoding, DamagedFilesAreRefusedOrEndCleanly) {
    const int frames = 3 * 44100;
    // The fixed seed makes the damage repeatable. The signal, the noise case and the changed bytes
    // all draw from this one generator in turn, so an added or removed draw changes all the cases
    // after it.
    std::mt19937 random(1234);
    // Noise makes a file large enough that the cuts below fall past the headers.
    std::vector<float> signal = qv::tools::SineWave(frames, 2, 44100, 440.0f, 0.3f);
    std::uniform_real_distribution<float> hiss(-0.2f, 0.2f);
    for (float& v : signal) v += hiss(random);
    const std::vector<std::uint8_t> good = qv::tools::EncodeOggVorbis(signal, {2, 44100, 0.4f, 7});
    // Holds up the cases below: at this size the earliest later cut, at 0.3, falls past byte 9000,
    // and the damage starting at byte 5000 has plenty of room.
    ASSERT_GT(good.size(), 30000u);
    // opens is what InitializeFileDecoder must answer for these bytes: true for 1, false for 0.
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool opens;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, false});
    cases.push_back({"text", std::vector<std::uint8_t>{'R', 'I', 'F', 'F', ' ', 'n', 'o', 't', ' ', 'o', 'g', 'g'}, false});
    std::vector<std::uint8_t> noise(20000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    cases.push_back({"noise", noise, false});
    // Vorbis needs its three header packets before any audio, and so few bytes cannot hold them
    // all, so opening must fail.
    for (const std::size_t cut : {std::size_t{4}, std::size_t{28}, std::size_t{60}, std::size_t{200}}) {
        cases.push_back({"cut in the headers at " + std::to_string(cut),
                         std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), false});
    }
    // Here only the tail is missing. The headers are whole, so the file must open and decoding
    // must come to an end at the cut.
    for (const double part : {0.3, 0.5, 0.97}) {
        const auto cut = static_cast<std::ptrdiff_t>(static_cast<double>(good.size()) * part);
        cases.push_back({"cut at " + std::to_string(part), std::vector<std::uint8_t>(good.begin(), good.begin() + cut), true});
    }
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint8_t> bytes = good;
        // Damage past the first pages, so that it opens and then meets bad data.
        for (int i = 0; i < 40; ++i) bytes[5000 + random() % (bytes.size() - 5000)] = static_cast<std::uint8_t>(random());
        cases.push_back({"bytes changed, round " + std::to_string(round), bytes, true});
    }
    std::vector<std::uint8_t> headerDamage = good;
    // XOR with a nonzero value changes every one of these 80 bytes, whereas a random replacement
    // could happen to equal the old one.
    for (std::size_t i = 40; i < 120; ++i) headerDamage[i] ^= 0x5a;
    cases.push_back({"header damaged", headerDamage, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec = Recorder{};
        const std::string path = Write("damaged.ogg", c.bytes);
        void* handle = Create(9);
        rec.phase = INIT;
        const int opened = native::InitializeFileDecoder(handle, path.c_str());
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        // After a refused open the handle must stay usable: a step reports the end at once, a seek
        // to frame 10 gives 0, and the handle can still be destroyed.
        if (!opened) {
            EXPECT_TRUE(Of(Event::Parameters).empty());
            ASSERT_FALSE(Of(Event::Log).empty()); // says why
            EXPECT_FALSE(Of(Event::Log)[0].message.empty());
            EXPECT_EQ(native::GenerateFileSampleData(handle), 1);
            EXPECT_EQ(native::SetFilePosition(handle, path.c_str(), 10), 0);
        } else {
            DecodeAll(handle);
            for (const Event& e : Of(Event::Samples)) EXPECT_LE(e.a, native::MAX_SAMPLES_PER_CALLBACK);
            // Damage may lose samples but must not make up many: the bound is 132300 * 2 + 4096 =
            // 268696 floats.
            EXPECT_LE(rec.samples.size(), static_cast<std::size_t>(frames) * 2 + 4096);
        }
        EXPECT_TRUE(Of(Event::Samples).empty() || opened);
        native::DestroyFileDecoder(handle);
    }
}

TEST_F(VorbisDecoding, MissingFileOrPathIsRefusedWithAMessage) {
    // The cast gives both list elements the type const char*, which the braced list needs to have
    // a single element type.
    for (const char* path : {"/nonexistent/dir/none.ogg", static_cast<const char*>(nullptr)}) {
        rec = Recorder{};
        void* handle = Create(5);
        EXPECT_EQ(native::InitializeFileDecoder(handle, path), 0);
        EXPECT_EQ(Of(Event::Log).size(), 1u);
        EXPECT_EQ(native::GenerateFileSampleData(handle), 1);
        native::DestroyFileDecoder(handle);
    }
}

TEST_F(VorbisDecoding, PushedBytesDecodeLikeTheFile) {
    const int frames = 70000;
    const std::vector<std::uint8_t> bytes = Sine(frames, 2, 44100);
    const std::string path = Write("sine.ogg", bytes);
    void* file = Create(1);
    ASSERT_EQ(native::InitializeFileDecoder(file, path.c_str()), 1);
    DecodeAll(file);
    native::DestroyFileDecoder(file);
    // Decoding the whole file gives the reference. It is copied because rec is replaced for each
    // chunk size.
    const std::vector<float> expected = rec.samples;

    for (const int chunk : {4096, 1000, 65536}) {
        SCOPED_TRACE(chunk);
        rec = Recorder{};
        // The chunk size is also the decoder's buffer size, so no later push is larger than the
        // buffer. The first 8192 bytes are a different matter: they exceed the buffer for chunks
        // of 4096 and 1000 and must be accepted all the same.
        void* handle = Create(2, chunk);
        rec.phase = INIT;
        ASSERT_EQ(native::InitializeStreamDecoder(handle, bytes.data(), 8192), 1);
        const auto params = Of(Event::Parameters);
        ASSERT_EQ(params.size(), 1u);
        EXPECT_EQ(params[0].a, 44100);
        EXPECT_EQ(params[0].b, 2);
        EXPECT_EQ(params[0].length, 0); // unknown without the whole stream
        rec.phase = GENERATE;
        // Initialization has already taken the first 8192 bytes, so pushing goes on right behind
        // them; sending them again would repeat data in the stream.
        std::size_t at = 8192;
        while (at < bytes.size()) {
            const auto n = std::min<std::size_t>(static_cast<std::size_t>(chunk), bytes.size() - at);
            ASSERT_EQ(native::GenerateStreamedSampleData(handle, bytes.data() + at, static_cast<std::int32_t>(n)), 0);
            at += n;
        }
        // A null pointer with count 0 ends the stream, and the answer changes from 0 to 1.
        EXPECT_EQ(native::GenerateStreamedSampleData(handle, nullptr, 0), 1);
        for (const Event& e : Of(Event::Samples)) EXPECT_LE(e.a, native::MAX_SAMPLES_PER_CALLBACK);
        // Exact equality, without the tolerance used for seeking: how the bytes are split must not
        // change a single float.
        EXPECT_EQ(rec.samples, expected);
        EXPECT_EQ(native::SetFilePosition(handle, path.c_str(), 0), 0); // pushed data cannot seek
        native::DestroyStreamDecoder(handle);
    }
}

TEST_F(VorbisDecoding, PushedDamagedOrShortDataIsRefusedCleanly) {
    const std::vector<std::uint8_t> good = Sine(30000, 1, 22050);
    std::vector<std::uint8_t> noise(9000);
    std::mt19937 random(99);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    // Too few bytes for the headers, bytes that are no Ogg stream, no data at all, and a negative
    // count with a valid pointer. Each must be refused with a message and without reporting
    // parameters.
    for (const auto& [bytes, count] : std::vector<std::pair<const std::uint8_t*, int>>{
             {good.data(), 50}, {noise.data(), 9000}, {nullptr, 0}, {good.data(), -5}}) {
        rec = Recorder{};
        void* handle = Create(4);
        EXPECT_EQ(native::InitializeStreamDecoder(handle, bytes, count), 0);
        EXPECT_FALSE(Of(Event::Log).empty());
        EXPECT_TRUE(Of(Event::Parameters).empty());
        // Good bytes pushed after a refusal do not revive the decoder; it reports the end.
        EXPECT_EQ(native::GenerateStreamedSampleData(handle, good.data(), 100), 1);
        native::DestroyStreamDecoder(handle);
    }
}

TEST_F(VorbisDecoding, DecoderWithoutCallbacksDecodesSilently) {
    const std::string path = Write("sine.ogg", Sine(3000, 2, 44100));
    // Each callback may be null, and a buffer size of 0 is accepted for decoding a file. With
    // nothing recorded, the step count is the only sign that decoding took place.
    void* handle = native::CreateDecoder(8, 0, nullptr, nullptr, nullptr);
    ASSERT_EQ(native::InitializeFileDecoder(handle, path.c_str()), 1);
    int steps = 0;
    while (native::GenerateFileSampleData(handle) == 0) ++steps;
    EXPECT_GT(steps, 0);
    EXPECT_EQ(native::InitializeFileDecoder(handle, "/nonexistent.ogg"), 0); // opens once
    native::DestroyFileDecoder(handle);
}

} // namespace
