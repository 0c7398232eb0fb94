/*
 * Runs the wrapper's C calls end to end and judges them by the files and samples they leave. The
 * fixture writes a raw tone into a folder of its own and initialises the wrapper; a test then
 * begins a chain or a stream, adds effects, ends it and reads the result back. A plain chain is
 * one implicit state in the wrapper, while a stream is a handle that is begun, given effects, run
 * and then ended or cancelled. Levels are checked with an RMS and a single-bin DFT, and stream
 * output is compared exactly with what the plain chain makes of the same input.
 */
#include "native/SoxWrapper.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What ReadPcm16 found. All fields stay at zero when the file is missing or is no RIFF/WAVE file,
// so a test then fails on its expected rate or size. Samples are interleaved by channel and lie in
// -1.0 up to just below 1.0.
struct Wav {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<float> samples;
};

// Takes the highest byte first and shifts it up, so the bytes 44 AC 00 00 (hex) give 0xAC44, which
// is 44100. The cast to unsigned char matters where char is signed: without it AC would be widened
// with ones and spoil the upper bits. The caller has to know that four bytes exist from at.
std::uint32_t Le32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Just enough of a WAV reader to check what the wrapper wrote: fmt and data, other chunks skipped.
Wav ReadPcm16(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav wav;
    // A file that could not be opened arrives here as an empty vector and leaves by the size test,
    // before memcmp looks at any byte.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return wav;
    // The chunks start after the 12-byte RIFF header, and each has an 8-byte head of name and
    // size. The loop ends once fewer than 8 bytes remain.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = Le32(b, at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            // The body opens with two 16-bit fields, the format tag and then the channel count, so
            // the count is the upper half of the first word: 0x00010001 >> 16 is 1.
            wav.channels = static_cast<int>(Le32(b, body) >> 16);
            wav.rate = static_cast<int>(Le32(b, body + 4));
            // Same trick: the block size is the lower half of this word and the bits per sample
            // the upper, so 0x00100002 >> 16 is 16.
            wav.bits = static_cast<int>(Le32(b, body + 12) >> 16);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // Bounded by the size the chunk claims and by the bytes really there, so a size larger
            // than the file reads only to the file's end. A lone last byte is dropped.
            for (std::size_t i = body; i + 1 < body + size && i + 1 < b.size(); i += 2) {
                // Low byte first: FF 7F (hex) becomes 32767, and dividing by 32768 gives 0.99997.
                // Only -32768 reaches a full -1.0.
                const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(b[i]) |
                                                         (static_cast<unsigned char>(b[i + 1]) << 8));
                wav.samples.push_back(static_cast<float>(v) / 32768.0f);
            }
            // Nothing after the samples is looked at, so the format has to come before them in the
            // file.
            break;
        }
        // RIFF chunks are padded to an even length and the size does not count the padding: a body
        // of 5 bytes is stepped over as 6.
        at = body + size + (size & 1u);
    }
    return wav;
}

// Amplitude of the frequency in every channels-th sample from first, by a single-bin DFT.
double ToneAmplitude(const std::vector<float>& s, int channels, int first, double rate, double frequency) {
    // Correlates the samples with a cosine and a sine of the frequency and takes the length of the
    // two sums, so the tone's phase does not matter. A sine with a peak of 0.5 gives 0.5 when the
    // samples hold whole cycles of it; a cut cycle would spill a little of other tones into the
    // result.
    double re = 0.0, im = 0.0;
    std::size_t n = 0;
    // i walks the interleaved samples while n counts frames, and time has to follow n. With 2
    // channels and first = 1, i runs 1, 3, 5 while n runs 0, 1, 2.
    for (std::size_t i = static_cast<std::size_t>(first); i < s.size(); i += static_cast<std::size_t>(channels), ++n) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate;
        re += s[i] * std::cos(phase);
        im -= s[i] * std::sin(phase);
    }
    // A real sine of peak A sums to A * n / 2, hence the factor 2 / n. With no samples the answer
    // is 0 instead of a division by zero.
    return n == 0 ? 0.0 : 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

// Squares in double so that many small terms add up without float rounding. A sine with a peak of
// 0.2 gives 0.2 / sqrt(2), about 0.141, the level other tests compare with; no samples give 0.
double Rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// Gives each test a folder, a half-second input tone and an initialised wrapper, and pairs that
// init with a quit. A test that calls quit itself has to call init once more, or the counts no
// longer match.
class SoxWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs at the same time apart, and the test's name keeps tests
        // within one run apart.
        dir_ = fs::temp_directory_path() / ("soxwrapper_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        input_ = (dir_ / "line.raw").string();
        output_ = (dir_ / "out.wav").string();
        // 0.5 s of a 300 Hz sine at 0.2, 22050 Hz mono floats.
        std::ofstream raw(input_, std::ios::binary);
        // 11025 samples at 22050 Hz are half a second, which becomes 22050 frames at the 44100 Hz
        // destination rate. The stream closes when SetUp returns, so the file is complete before
        // the test body reads it.
        for (int i = 0; i < 11025; ++i) {
            const float v = 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 300.0 * i / 22050.0));
            raw.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
        ASSERT_EQ(sox_wrapper_init(), SOX_WRAPPER_OK);
    }
    void TearDown() override {
        // A test that stopped at an ASSERT may have left a chain open, so the wrapper is shut down
        // before the folder with its files is removed.
        sox_wrapper_quit();
        fs::remove_all(dir_);
    }
    // Opens the plain chain over the fixture's files as the tone was written: 22050 Hz, mono, 32
    // bits meaning floats, to 44100 Hz. It hands the code back, because some tests expect a
    // refusal here.
    int Begin() { return sox_wrapper_begin_effects_chain(input_.c_str(), output_.c_str(), 22050, 1, 32, 44100); }

    fs::path dir_;
    std::string input_;
    std::string output_;
};

// With no effect added, the chain still converts the format and the rate. Doubling the rate turns
// 11025 samples into 22050, give or take 2 at the ends, and the level has to stay at about 0.141.
TEST_F(SoxWrapperTest, RawFloatsBecomeA16BitWavAtTheDestinationRate) {
    ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
    ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
    const Wav wav = ReadPcm16(output_);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_NEAR(static_cast<double>(wav.samples.size()), 22050.0, 2.0);
    EXPECT_NEAR(Rms(wav.samples), 0.2 / std::sqrt(2.0), 0.005);
}

// The last step of every chain brings the sound to the destination rate: tones keep their level,
// the images a rate change leaves above the old band are gone, every channel is kept, and an equal
// rate changes no sample.
TEST_F(SoxWrapperTest, ResamplingKeepsTonesDropsImagesAndKeepsEveryChannel) {
    // One input to write and convert. A precision of 32 means floats and 16 means signed integers,
    // and tones needs one entry for each channel.
    struct Case {
        int rate;
        int channels;
        int precision;
        std::vector<double> tones;  // one per channel, Hz
    };
    // Covers a rate doubled, a rate raised fourfold, a stereo rate lowered, and a rate that is
    // already the destination's.
    const Case cases[] = {
        {22050, 1, 32, {5000.0}},
        {11025, 1, 32, {3000.0}},
        {48000, 2, 16, {1000.0, 9000.0}},
        {44100, 1, 16, {440.0}},
    };
    // Half a second holds whole cycles of every tone listed, such as 2500 of 5000 Hz and 220 of
    // 440 Hz, so ToneAmplitude reads their level without spill. A new tone should keep to that.
    constexpr double kLevel = 0.5;
    constexpr double kSeconds = 0.5;
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels";
        const auto frames = static_cast<int>(c.rate * kSeconds);
        // Filled only for 16-bit input, which is enough: the single case compared sample by sample
        // is the 16-bit one at 44100 Hz.
        std::vector<float> written;
        {
            // Replaces the fixture's tone. The enclosing block closes the stream, and so flushes
            // it, before the wrapper opens the file.
            std::ofstream raw(input_, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < frames; ++i) {
                for (int ch = 0; ch < c.channels; ++ch) {
                    const double v = kLevel * std::sin(2.0 * std::numbers::pi * c.tones[static_cast<std::size_t>(ch)] * i / c.rate);
                    if (c.precision == 32) {
                        const auto f = static_cast<float>(v);
                        raw.write(reinterpret_cast<const char*>(&f), sizeof f);
                    } else {
                        // 0.25 becomes lround(8191.75) = 8192. The copy kept for comparison is
                        // divided by 32768 because ReadPcm16 does the same, so equal integers
                        // compare as equal floats.
                        const auto q = static_cast<std::int16_t>(std::lround(v * 32767.0));
                        // Written low byte first whatever the host's order: -2 goes out as FE FF
                        // (hex).
                        const char bytes[2] = {static_cast<char>(q & 0xff), static_cast<char>((q >> 8) & 0xff)};
                        raw.write(bytes, 2);
                        written.push_back(static_cast<float>(q) / 32768.0f);
                    }
                }
            }
        }
        ASSERT_EQ(sox_wrapper_begin_effects_chain(input_.c_str(), output_.c_str(), c.rate, c.channels, c.precision, 44100),
                  SOX_WRAPPER_OK) << label;
        ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK) << label;
        const Wav wav = ReadPcm16(output_);
        ASSERT_EQ(wav.rate, 44100) << label;
        ASSERT_EQ(wav.channels, c.channels) << label;
        // The vector counts the samples of all channels, so it is divided to give frames: 22050 in
        // every case, since each input lasts half a second.
        EXPECT_NEAR(static_cast<double>(wav.samples.size()) / c.channels, 44100.0 * kSeconds, 2.0) << label;
        for (int ch = 0; ch < c.channels; ++ch) {
            const double tone = c.tones[static_cast<std::size_t>(ch)];
            EXPECT_NEAR(ToneAmplitude(wav.samples, c.channels, ch, 44100.0, tone), kLevel, 0.005) << label << ", " << tone << " Hz";
            // Only a raised rate leaves room for an image. 5000 Hz sampled at 22050 Hz mirrors to
            // 17050 Hz, above the old limit of 11025 Hz but below the new one of 22050 Hz, so a
            // poor filter would let it be heard. From 48000 Hz the mirror of 1000 Hz is 47000 Hz,
            // which the output cannot hold.
            if (c.rate < 44100) {
                // The image of the tone mirrored at the old rate, 80 dB down at least.
                EXPECT_LT(ToneAmplitude(wav.samples, c.channels, ch, 44100.0, c.rate - tone), kLevel * 1e-4) << label;
            }
            // 1 - ch names the other channel only when there are exactly two, so a case with more
            // channels would need a loop here. Swapped or mixed channels show up as the wrong
            // tone.
            if (c.channels > 1) {
                // Nothing of the other channel's tone.
                const double other = c.tones[static_cast<std::size_t>(1 - ch)];
                EXPECT_LT(ToneAmplitude(wav.samples, c.channels, ch, 44100.0, other), kLevel * 1e-4) << label;
            }
        }
        // An exact comparison: dither, a resampling pass or a rounding that differs by one step
        // would all fail it.
        if (c.rate == 44100) {
            EXPECT_EQ(wav.samples, written) << label;
        }
    }
}

// 6 dB is a factor of 10^(6/20), about 1.995. The tone's peak rises from 0.2 to about 0.4, well
// below full scale, so clipping cannot disturb the ratio.
TEST_F(SoxWrapperTest, GainChangesTheLevelByItsDecibels) {
    ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
    ASSERT_EQ(sox_wrapper_add_effect("gain", "6", nullptr, nullptr, nullptr), SOX_WRAPPER_OK);
    ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
    EXPECT_NEAR(Rms(ReadPcm16(output_).samples) / (0.2 / std::sqrt(2.0)), std::pow(10.0, 6.0 / 20.0), 0.02);
}

// The golden file is the chain's output for this input with pitch, bass, treble, overdrive and
// gain all at 0 handed to libsox, written with the wrapper made to keep them in.
TEST_F(SoxWrapperTest, NeutralEffectsLeftOutGiveTheBytesTheLibraryGaveWithThem) {
    const auto readAll = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::vector<char> golden = readAll(fs::path(QV_TEST_FIXTURES) / "sox" / "neutral_chain.wav");
    // A golden file that is missing also reads as empty, so this stops the test here with a clear
    // cause before any chain is compared.
    ASSERT_FALSE(golden.empty());
    {
        // A loud rising sweep, loud enough that a running overdrive would show.
        std::ofstream raw(input_, std::ios::binary | std::ios::trunc);
        // 5513 samples are a quarter of a second. The phase grows with (200 + 1600t)t, so the
        // pitch at time t is 200 + 3200t and climbs from 200 to about 1000 Hz. The golden file
        // belongs to exactly this input: changing the length, level or sweep means making it anew.
        for (int i = 0; i < 5513; ++i) {
            const double t = i / 22050.0;
            const float v = 0.9f * static_cast<float>(std::sin(2.0 * std::numbers::pi * (200.0 + 1600.0 * t) * t));
            raw.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }
    using Chain = std::vector<std::pair<const char*, const char*>>;
    // Zero has to be recognised with a sign, with decimals and in any order, and the empty chain
    // shows that leaving an effect out equals never adding it.
    const std::vector<Chain> neutral = {
        {{"pitch", "0"}, {"bass", "0"}, {"treble", "0"}, {"overdrive", "0"}, {"gain", "0"}},
        {{"gain", "-0"}, {"pitch", "+0.000"}, {"overdrive", "0.0"}},
        {},
    };
    for (const Chain& chain : neutral) {
        ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
        for (const auto& [name, arg] : chain) {
            EXPECT_EQ(sox_wrapper_add_effect(name, arg, nullptr, nullptr, nullptr), SOX_WRAPPER_OK) << name;
        }
        ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
        EXPECT_EQ(readAll(output_), golden) << chain.size() << " effects";
    }
    // Anything but a lone zero still runs.
    const Chain audible = {{"gain", "0.5"}, {"pitch", "0.01"}, {"overdrive", "0.1"}};
    // Each effect gets a chain of its own, so one that was wrongly left out cannot hide behind
    // another that changed the bytes. The values lie close to zero to catch a test for zero that
    // is too generous.
    for (const auto& [name, arg] : audible) {
        ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
        ASSERT_EQ(sox_wrapper_add_effect(name, arg, nullptr, nullptr, nullptr), SOX_WRAPPER_OK);
        ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
        EXPECT_NE(readAll(output_), golden) << name << " " << arg;
    }
    ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
    // Here the zero is not alone, so this effect is not one of those left out.
    ASSERT_EQ(sox_wrapper_add_effect("bass", "0", "100", nullptr, nullptr), SOX_WRAPPER_OK);
    ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
    EXPECT_EQ(readAll(output_), golden) << "bass at 0 dB with a frequency runs in libsox and still changes nothing";
}

TEST_F(SoxWrapperTest, OnlyVoiceEffectsWithPlainNumbersReachTheLibrary) {
    struct Case {
        const char* name;
        const char* a1;
        const char* a2;
        int expected;
    };
    // The refused rows differ from a good call in one respect or so: an unlisted name, capitals,
    // an option in place of a number, a k suffix, an exponent, nan, text after the number, a
    // leading space, an empty string, a value too large, or no value at all.
    const Case cases[] = {
        {"pitch", "-300", nullptr, SOX_WRAPPER_OK},
        {"bass", "3.5", nullptr, SOX_WRAPPER_OK},
        {"treble", "+2", nullptr, SOX_WRAPPER_OK},
        {"overdrive", "0", nullptr, SOX_WRAPPER_OK},
        {"gain", "-1", nullptr, SOX_WRAPPER_OK},
        {"sinc", "300", nullptr, SOX_WRAPPER_REFUSED},
        {"PITCH", "100", nullptr, SOX_WRAPPER_REFUSED},
        {"rate", "8000", nullptr, SOX_WRAPPER_REFUSED},
        {"", "1", nullptr, SOX_WRAPPER_REFUSED},
        {"pitch", "-q", "100", SOX_WRAPPER_REFUSED},
        {"gain", "-n", nullptr, SOX_WRAPPER_REFUSED},
        {"bass", "3k", nullptr, SOX_WRAPPER_REFUSED},
        {"gain", "1e3", nullptr, SOX_WRAPPER_REFUSED},
        {"gain", "nan", nullptr, SOX_WRAPPER_REFUSED},
        {"gain", "1;rm", nullptr, SOX_WRAPPER_REFUSED},
        {"gain", " 1", nullptr, SOX_WRAPPER_REFUSED},
        {"gain", "", nullptr, SOX_WRAPPER_REFUSED},
        {"gain", "200000", nullptr, SOX_WRAPPER_REFUSED},
        {"gain", nullptr, nullptr, SOX_WRAPPER_REFUSED},
    };
    // All rows share one chain, so the refusals are mixed with effects that were accepted and the
    // chain still has to run at the end.
    ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
    for (const Case& c : cases) {
        // Made anew for each row, so a message logged for an earlier row cannot satisfy this one.
        engine::LogCapture log;
        // The message prints a word for a null argument, because streaming a null char pointer is
        // undefined.
        EXPECT_EQ(sox_wrapper_add_effect(c.name, c.a1, c.a2, nullptr, nullptr), c.expected)
            << c.name << " " << (c.a1 ? c.a1 : "(null)");
        if (c.expected != SOX_WRAPPER_OK) {
            EXPECT_TRUE(log.Contains("refused")) << c.name;
        }
    }
    // Uses all four arguments a call can carry, after the whole list of refusals.
    EXPECT_EQ(sox_wrapper_add_effect("echo", "0.8", "0.88", "60", "0.4"), SOX_WRAPPER_OK);
    // The refusals left the chain usable.
    EXPECT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
    EXPECT_EQ(ReadPcm16(output_).rate, 44100);
}

// The other effects content may name: each only changes samples, takes plain numbers, and those
// that change the sound's length are bounded; anything that reads or writes a file stays out.
TEST_F(SoxWrapperTest, HarmlessNumericEffectsAreAllowedFileEffectsAreNot) {
    // Refused means the wrapper's own check turned the effect down, while error means the check
    // passed and libsox did not accept it.
    struct Case {
        std::vector<const char*> effect;  // name, then up to four arguments
        int expected;
    };
    // Length is what the bounds protect: at a speed of 0.001 the half-second tone would last 500
    // seconds. Several rows are pairs that differ in one detail, such as bend with three numbers
    // against two or four.
    const Case cases[] = {
        {{"reverb", "50"}, SOX_WRAPPER_OK},
        {{"reverb", "50", "50", "100", "100"}, SOX_WRAPPER_OK},
        {{"flanger", "0", "2"}, SOX_WRAPPER_OK},
        {{"phaser", "0.8", "0.74", "3", "0.4"}, SOX_WRAPPER_OK},
        {{"speed", "1.5"}, SOX_WRAPPER_OK},
        {{"tempo", "0.8"}, SOX_WRAPPER_OK},
        {{"vol", "0.5"}, SOX_WRAPPER_OK},
        {{"highpass", "200"}, SOX_WRAPPER_OK},
        {{"lowpass", "3000"}, SOX_WRAPPER_OK},
        {{"equalizer", "1000", "2", "-3"}, SOX_WRAPPER_OK},
        {{"bend", "0,100,0.2"}, SOX_WRAPPER_OK},
        {{"gain", "0.0001"}, SOX_WRAPPER_OK},
        // Allowed, but libsox wants more arguments than a call carries: its refusal is reported.
        {{"chorus", "0.7", "0.9", "55", "0.4"}, SOX_WRAPPER_ERROR},
        // Lengths stay bounded: a sound slowed a thousandfold would be a thousand times as long.
        {{"speed", "0.001"}, SOX_WRAPPER_REFUSED},
        {{"speed", "10"}, SOX_WRAPPER_REFUSED},
        {{"tempo", "0.1"}, SOX_WRAPPER_REFUSED},
        {{"tempo", "1", "99999"}, SOX_WRAPPER_REFUSED},
        {{"speed", "1", "2"}, SOX_WRAPPER_REFUSED},
        // Built on the synthesizer, which does not run inside this chain: left out.
        {{"tremolo", "5", "40"}, SOX_WRAPPER_REFUSED},
        {{"bend", "0,100"}, SOX_WRAPPER_REFUSED},
        {{"bend", "0,100,0.2,4"}, SOX_WRAPPER_REFUSED},
        {{"bend", "-o", "16"}, SOX_WRAPPER_REFUSED},
        {{"bend", "0,1e3,1"}, SOX_WRAPPER_REFUSED},
        {{"highpass", "-1", "200"}, SOX_WRAPPER_OK},  // a plain negative number reads as the one-pole option
        {{"equalizer", "1000", "2q", "-3"}, SOX_WRAPPER_REFUSED},
        // Effects that read or write files, or run other chains.
        {{"noiseprof", "/tmp/profile"}, SOX_WRAPPER_REFUSED},
        {{"noisered", "/tmp/profile", "0.2"}, SOX_WRAPPER_REFUSED},
        {{"newfile"}, SOX_WRAPPER_REFUSED},
        {{"restart"}, SOX_WRAPPER_REFUSED},
        {{"splice", "1"}, SOX_WRAPPER_REFUSED},
        {{"fir", "/tmp/coefficients"}, SOX_WRAPPER_REFUSED},
    };
    for (const Case& c : cases) {
        // Moves the arguments one place down past the name and leaves the rest null: reverb 50
        // becomes 50, null, null, null. An entry may hold five strings at most, or the array would
        // overflow.
        const char* args[4] = {nullptr, nullptr, nullptr, nullptr};
        for (std::size_t i = 1; i < c.effect.size(); ++i) args[i - 1] = c.effect[i];
        std::string label = c.effect[0];
        for (std::size_t i = 1; i < c.effect.size(); ++i) label += std::string(" ") + c.effect[i];
        // Each in a chain of its own: an allowed effect also runs.
        ASSERT_EQ(Begin(), SOX_WRAPPER_OK) << label;
        engine::LogCapture log;
        EXPECT_EQ(sox_wrapper_add_effect(c.effect[0], args[0], args[1], args[2], args[3]), c.expected) << label;
        // Only a refusal by the wrapper has to be logged with this word; the row that ends in an
        // error is not held to it.
        if (c.expected == SOX_WRAPPER_REFUSED) {
            EXPECT_TRUE(log.Contains("refused")) << label;
        }
        // Holds for every row, so after a refusal or an error the chain still ends well and writes
        // sound without that effect.
        EXPECT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK) << label;
        EXPECT_GT(ReadPcm16(output_).samples.size(), 0u) << label;
    }
}

// Walks the plain chain's states. Adding or ending needs an open chain, and a second begin is
// turned away without harming the first, since the end that follows succeeds. That end closes the
// chain, so the next one is out of order again.
TEST_F(SoxWrapperTest, CallsOutOfOrderAreRefused) {
    EXPECT_EQ(sox_wrapper_add_effect("gain", "1", nullptr, nullptr, nullptr), SOX_WRAPPER_STATE);
    EXPECT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_STATE);
    ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
    EXPECT_EQ(Begin(), SOX_WRAPPER_STATE);
    EXPECT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
    EXPECT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_STATE);
}

TEST_F(SoxWrapperTest, BadSettingsAndMissingInputWriteNoOutput) {
    // Three arguments that are wrong in themselves: 12 bits, a rate of 0 and no output path. They
    // give a different code from a well-formed call whose input cannot be opened, which comes
    // after them.
    EXPECT_EQ(sox_wrapper_begin_effects_chain(input_.c_str(), output_.c_str(), 22050, 1, 12, 44100), SOX_WRAPPER_INVALID);
    EXPECT_EQ(sox_wrapper_begin_effects_chain(input_.c_str(), output_.c_str(), 0, 1, 32, 44100), SOX_WRAPPER_INVALID);
    EXPECT_EQ(sox_wrapper_begin_effects_chain(input_.c_str(), nullptr, 22050, 1, 32, 44100), SOX_WRAPPER_INVALID);
    const std::string missing = (dir_ / "missing.wav").string();
    EXPECT_EQ(sox_wrapper_begin_effects_chain(missing.c_str(), output_.c_str(), 22050, 1, 16, 44100), SOX_WRAPPER_ERROR);
    // One check for all four failures, as they share the output path; the call with a null path
    // names no file at all.
    EXPECT_FALSE(fs::exists(output_));
    // Nothing is left open after the failures.
    EXPECT_EQ(Begin(), SOX_WRAPPER_OK);
    EXPECT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
}

TEST_F(SoxWrapperTest, EffectTheLibraryRejectsIsReportedAndSkipped) {
    ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
    engine::LogCapture log;
    // A negative delay passes the number check but not the echo's own.
    EXPECT_EQ(sox_wrapper_add_effect("echo", "0.8", "0.9", "-5", "0.3"), SOX_WRAPPER_ERROR);
    EXPECT_TRUE(log.Contains("delay must be positive"));
    // The error concerned one effect only: the chain stays open, and ending it writes the file.
    EXPECT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
    EXPECT_TRUE(fs::exists(output_));
}

TEST_F(SoxWrapperTest, QuitWithAnOpenChainDropsItsOutput) {
    ASSERT_EQ(sox_wrapper_init(), SOX_WRAPPER_OK); // nested, so TearDown's quit still balances
    ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
    // Two inits are outstanding here, yet this first quit already drops the open chain and says so
    // with its code. It does not wait for the quit that balances the last init.
    EXPECT_EQ(sox_wrapper_quit(), SOX_WRAPPER_STATE);
    EXPECT_FALSE(fs::exists(output_));
}

// A stream follows its input while another thread writes it, in pieces that split samples, with
// pauses between them; the output is the plain chain's over the finished file, to the byte.
TEST_F(SoxWrapperTest, AStreamOverAGrowingFileWritesWhatThePlainChainWrites) {
    const auto readAll = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // 44100 bytes, 4 for each of the 11025 floats. They are handed on as bytes so that a piece can
    // end in the middle of a sample.
    const std::vector<char> input = readAll(input_);
    using Chain = std::vector<std::vector<const char*>>;
    // No effects, effects that are left out because they are zero, and effects that really change
    // the sound, with echo running on past the input's end.
    const std::vector<Chain> chains = {
        {},
        {{"pitch", "0"}, {"bass", "0"}, {"treble", "0"}, {"overdrive", "0"}, {"gain", "0"}},
        {{"pitch", "-300"}, {"bass", "4"}, {"echo", "0.8", "0.9", "40", "0.3"}, {"gain", "-2"}},
    };
    const std::string growing = (dir_ / "growing.raw").string();
    const std::string streamed = (dir_ / "streamed.wav").string();
    for (const Chain& chain : chains) {
        ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
        for (const auto& e : chain) {
            ASSERT_EQ(sox_wrapper_add_effect(e[0], e[1], e.size() > 2 ? e[2] : nullptr, e.size() > 3 ? e[3] : nullptr,
                                             e.size() > 4 ? e[4] : nullptr),
                      SOX_WRAPPER_OK);
        }
        ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
        const std::vector<char> plain = readAll(output_);
        // 44 bytes are the usual length of a PCM WAV header, so more than that means there are
        // samples to compare.
        ASSERT_GT(plain.size(), 44u);

        // Creates the file empty, because a stream refuses to begin over an input that does not
        // exist.
        std::ofstream(growing, std::ios::binary | std::ios::trunc).close();
        sox_wrapper_stream* stream = nullptr;
        ASSERT_EQ(sox_wrapper_stream_begin(&stream, growing.c_str(), streamed.c_str(), 22050, 1, 32, 44100), SOX_WRAPPER_OK);
        for (const auto& e : chain) {
            ASSERT_EQ(sox_wrapper_stream_add_effect(stream, e[0], e[1], e.size() > 2 ? e[2] : nullptr,
                                                    e.size() > 3 ? e[3] : nullptr, e.size() > 4 ? e[4] : nullptr),
                      SOX_WRAPPER_OK);
        }
        ASSERT_EQ(sox_wrapper_stream_run(stream), SOX_WRAPPER_OK);
        std::thread writer([&] {
            std::ofstream out(growing, std::ios::binary | std::ios::app);
            std::size_t at = 0;
            // The sizes run 1, 10, 37, 118, 361, 1090, 3277, and then 9838 % 9001 = 837. The first
            // two end at bytes 1 and 11, both inside a 4-byte float, so the stream has to keep
            // part of a sample until the rest arrives.
            for (std::size_t piece = 1; at < input.size(); piece = piece * 3 + 7) {
                const std::size_t n = std::min(piece % 9001, input.size() - at);
                out.write(input.data() + at, static_cast<std::streamsize>(n));
                // Without it the pieces would sit in the ofstream's buffer and reach the file in
                // other sizes than those chosen.
                out.flush();
                at += n;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        // Ending is how this kind of stream learns that its input is complete, so the last piece
        // must be in the file first.
        writer.join();
        ASSERT_EQ(sox_wrapper_stream_end(stream), SOX_WRAPPER_OK);
        EXPECT_EQ(readAll(streamed), plain) << chain.size() << " effects";
    }
}

TEST_F(SoxWrapperTest, ACancelledOrFailedStreamLeavesNoOutput) {
    const std::string streamed = (dir_ / "streamed.wav").string();
    sox_wrapper_stream* stream = nullptr;
    // Cancelled while it waits for more input, and before it ran.
    for (const bool run : {true, false}) {
        ASSERT_EQ(sox_wrapper_stream_begin(&stream, input_.c_str(), streamed.c_str(), 22050, 1, 32, 44100), SOX_WRAPPER_OK);
        if (run) {
            ASSERT_EQ(sox_wrapper_stream_run(stream), SOX_WRAPPER_OK);
        }
        // Gives a running stream time to use up its input and start waiting, since the file does
        // not grow. Cancelling then has to wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sox_wrapper_stream_cancel(stream);
        EXPECT_FALSE(fs::exists(streamed)) << run;
    }
    // Ended without a run.
    ASSERT_EQ(sox_wrapper_stream_begin(&stream, input_.c_str(), streamed.c_str(), 22050, 1, 32, 44100), SOX_WRAPPER_OK);
    // Never having run is an error of order, like ending a plain chain that was not begun, and it
    // must not leave a file either.
    EXPECT_EQ(sox_wrapper_stream_end(stream), SOX_WRAPPER_STATE);
    EXPECT_FALSE(fs::exists(streamed));
    // Only raw floats, only files that exist, only after init.
    const std::string missing = (dir_ / "missing.raw").string();
    EXPECT_EQ(sox_wrapper_stream_begin(&stream, missing.c_str(), streamed.c_str(), 22050, 1, 32, 44100), SOX_WRAPPER_ERROR);
    EXPECT_EQ(sox_wrapper_stream_begin(&stream, input_.c_str(), streamed.c_str(), 22050, 1, 16, 44100), SOX_WRAPPER_INVALID);
    // The variable still held the ended stream until these two calls, so null shows that a failed
    // begin clears it and leaves no stale handle.
    EXPECT_EQ(stream, nullptr);
    EXPECT_FALSE(fs::exists(streamed));
}

// A stream keeps the library while it runs: the plain chain runs beside it, and a quit before the
// stream ends takes nothing from under it.
TEST_F(SoxWrapperTest, AStreamRunsBesideThePlainChainAndOutlivesQuit) {
    const std::string streamed = (dir_ / "streamed.wav").string();
    // A second init on top of the fixture's, so the quit further down has a partner and TearDown's
    // quit has its own.
    ASSERT_EQ(sox_wrapper_init(), SOX_WRAPPER_OK);
    sox_wrapper_stream* stream = nullptr;
    ASSERT_EQ(sox_wrapper_stream_begin(&stream, input_.c_str(), streamed.c_str(), 22050, 1, 32, 44100), SOX_WRAPPER_OK);
    ASSERT_EQ(sox_wrapper_stream_run(stream), SOX_WRAPPER_OK);
    // Both conversions read the same input but write to different files, and this one begins and
    // ends while the stream has not been ended.
    ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
    ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
    // Succeeds although a stream has not been ended; only an open plain chain makes quit report a
    // wrong state.
    ASSERT_EQ(sox_wrapper_quit(), SOX_WRAPPER_OK);
    ASSERT_EQ(sox_wrapper_stream_end(stream), SOX_WRAPPER_OK);
    const Wav plain = ReadPcm16(output_);
    const Wav followed = ReadPcm16(streamed);
    EXPECT_EQ(followed.rate, 44100);
    EXPECT_EQ(followed.samples, plain.samples);
}

// The 16-bit samples of a WAV file the wrapper wrote, each / 32767 as the program's reader gives them.
std::vector<float> ReadAsTheReaderDoes(const fs::path& path) {
    std::vector<float> samples = ReadPcm16(path).samples;
    // Undoes the division by 32768, which is exact for 16-bit values, to get the integer back, and
    // then divides by 32767. 16384 becomes 0.50002 instead of 0.5. The division stays in float, as
    // the test that uses this compares with no tolerance.
    for (float& s : samples) s = static_cast<float>(static_cast<std::int16_t>(std::lround(s * 32768.0f))) / 32767.0f;
    return samples;
}

// A stream kept in memory, fed from another thread in pieces of every size (some before it runs),
// gives the samples of the plain chain's WAV file over the same input, to the bit.
TEST_F(SoxWrapperTest, AStreamInMemoryGivesTheSamplesOfThePlainChainsFile) {
    std::vector<float> input;
    {
        std::ifstream in(input_, std::ios::binary);
        float v = 0.0f;
        while (in.read(reinterpret_cast<char*>(&v), sizeof v)) input.push_back(v);
    }
    // Guards the comparison: with a short or empty input both ways could agree without proving
    // anything.
    ASSERT_EQ(input.size(), 11025u);
    using Chain = std::vector<std::vector<const char*>>;
    const std::vector<Chain> chains = {
        {},
        {{"pitch", "-300"}, {"bass", "4"}, {"echo", "0.8", "0.9", "40", "0.3"}, {"gain", "9"}}, // clips a little
        {{"tempo", "1.2"}, {"highpass", "200"}},
    };
    for (const Chain& chain : chains) {
        // Takes any callable shaped like the plain add call, so chain and stream get the same
        // effects from one list. An ASSERT in here leaves only the lambda, not the test.
        const auto add = [&](auto&& addEffect) {
            for (const auto& e : chain) {
                ASSERT_EQ(addEffect(e[0], e[1], e.size() > 2 ? e[2] : nullptr, e.size() > 3 ? e[3] : nullptr,
                                    e.size() > 4 ? e[4] : nullptr),
                          SOX_WRAPPER_OK);
            }
        };
        ASSERT_EQ(Begin(), SOX_WRAPPER_OK);
        add(sox_wrapper_add_effect);
        ASSERT_EQ(sox_wrapper_end_effects_chain(), SOX_WRAPPER_OK);
        const std::vector<float> plain = ReadAsTheReaderDoes(output_);
        ASSERT_GT(plain.size(), 1000u);

        std::vector<float> output = {1.0f}; // whatever was there goes
        sox_wrapper_stream* stream = nullptr;
        ASSERT_EQ(sox_wrapper_stream_begin_samples(&stream, 22050, 1, 44100, &output), SOX_WRAPPER_OK);
        // Three samples handed over before the effects are added and before the stream runs, which
        // therefore have to be kept. The writer thread goes on from index 3.
        ASSERT_EQ(sox_wrapper_stream_write(stream, input.data(), 3), SOX_WRAPPER_OK);
        add([&](const char* n, const char* a1, const char* a2, const char* a3, const char* a4) {
            return sox_wrapper_stream_add_effect(stream, n, a1, a2, a3, a4);
        });
        ASSERT_EQ(sox_wrapper_stream_run(stream), SOX_WRAPPER_OK);
        std::thread writer([&] {
            std::size_t at = 3;
            // The same growing sizes as for the file, but counted in floats and wrapped at 4001,
            // so no sample is split.
            for (std::size_t piece = 1; at < input.size(); piece = piece * 3 + 7) {
                const std::size_t n = std::min(piece % 4001, input.size() - at);
                sox_wrapper_stream_write(stream, input.data() + at, n);
                at += n;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // Marks the end of the input. It comes from the writer, after its last piece, so it
            // cannot overtake any samples.
            sox_wrapper_stream_complete(stream);
        });
        // The writer uses the handle until it returns, so it has to be done before the stream is
        // ended. The output vector is read only after that.
        writer.join();
        ASSERT_EQ(sox_wrapper_stream_end(stream), SOX_WRAPPER_OK);
        EXPECT_EQ(output, plain) << chain.size() << " effects";
    }
}

TEST_F(SoxWrapperTest, AStreamInMemoryThatIsCancelledOrMisusedGivesNothing) {
    const std::vector<float> some(500, 0.1f);
    std::vector<float> output;
    sox_wrapper_stream* stream = nullptr;
    // As for files, one stream is cancelled while running and one before it ran. Neither was told
    // that its input is complete, so the running one still expects more.
    for (const bool run : {true, false}) {
        ASSERT_EQ(sox_wrapper_stream_begin_samples(&stream, 22050, 1, 44100, &output), SOX_WRAPPER_OK);
        ASSERT_EQ(sox_wrapper_stream_write(stream, some.data(), some.size()), SOX_WRAPPER_OK);
        if (run) {
            ASSERT_EQ(sox_wrapper_stream_run(stream), SOX_WRAPPER_OK);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sox_wrapper_stream_cancel(stream);
        EXPECT_TRUE(output.empty()) << run;
    }
    // Having nowhere to put the samples and a rate of 0 are both refused before a stream exists,
    // and the handle is cleared as it is for files.
    EXPECT_EQ(sox_wrapper_stream_begin_samples(&stream, 22050, 1, 44100, nullptr), SOX_WRAPPER_INVALID);
    EXPECT_EQ(sox_wrapper_stream_begin_samples(&stream, 0, 1, 44100, &output), SOX_WRAPPER_INVALID);
    EXPECT_EQ(stream, nullptr);
    // A stream over a file takes no samples by hand.
    ASSERT_EQ(sox_wrapper_stream_begin(&stream, input_.c_str(), (dir_ / "s.wav").string().c_str(), 22050, 1, 32, 44100),
              SOX_WRAPPER_OK);
    // The refusal leaves the stream itself in place, so it still has to be cancelled.
    EXPECT_EQ(sox_wrapper_stream_write(stream, some.data(), some.size()), SOX_WRAPPER_STATE);
    sox_wrapper_stream_cancel(stream);
}

} // namespace
