/*
 * Checks how a voice effect is turned into SoX calls and what file comes back. Most tests give the
 * pipeline a table of recording callbacks in place of the native library, run it once through
 * RunPipeline and compare what was recorded with the expected chain. The tests that construct the
 * pipeline without arguments run the library over a raw fixture and inspect the written WAV. The
 * result arrives through the callback given to Initialize, and the tests rely on it having run by
 * the time ApplyEffect returns.
 */
#include "speech/MobileSoXPipeline.h"

#include "SpeechTestSupport.h"
#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"
#include "native/SoxWrapper.h"
#include "speech/WavObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace qv::testing;
using Effect = std::vector<std::string>;

// Records what the pipeline asks of the native library.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<Effect> effects;
    int precision = 0;
    int rate = 0;
    int channels = 0;
    int destRate = 0;
    std::string in;
    std::string out;
    // Returned by every add callback, so a test sets it before the run to have the whole chain
    // refused.
    int addResult = SOX_WRAPPER_OK;

    // The lambdas capture this, so the recorder must stay where it is and outlive the pipeline
    // that holds them. They are given by position: init, begin, add, end, quit.
    SoxCalls Calls() {
        return {[this] { calls.push_back("init"); return 0; },
                [this](const char* i, const char* o, int r, int c, int p, int d) {
                    calls.push_back("begin");
                    in = i;
                    // Both paths are copied into strings, so a test can still compare them after
                    // the pipeline and its buffers are gone.
                    out = o;
                    rate = r;
                    channels = c;
                    precision = p;
                    destRate = d;
                    return 0;
                },
                [this](const char* e, const char* a1, const char* a2, const char* a3, const char* a4) {
                    calls.push_back("add");
                    Effect effect{e};
                    // Null slots are dropped, so an effect is recorded as its name plus the
                    // arguments really given: echo with four arguments has five entries, gain with
                    // one has two. An empty string would be kept and would break the comparison.
                    for (const char* a : {a1, a2, a3, a4}) {
                        if (a != nullptr) effect.push_back(a);
                    }
                    effects.push_back(effect);
                    return addResult;
                },
                [this] { calls.push_back("end"); return 0; }, [this] { calls.push_back("quit"); return 0; }};
    }
};

// Runs one effect over a fixed mono input at 22050 Hz and returns what the callback received. The
// folder "/ignored" must have no influence: the fresh-WAV test expects its output in the temporary
// cache folder instead.
std::optional<std::string> RunPipeline(Recorder& rec, std::shared_ptr<const VoiceEffect> effect,
                               TTSSampleFormat format = TTSSampleFormat::PCM32, bool* called = nullptr) {
    MobileSoXPipeline pipeline(rec.Calls());
    // Starts with a marker text because nullopt is itself a possible result; a callback that never
    // ran would otherwise look like a reported null.
    std::optional<std::string> result = "(not called)";
    pipeline.Initialize("/in/line.raw", std::move(effect), 1, 22050, format, "/ignored", [&](const auto& path) {
        result = path;
        if (called) *called = true;
    });
    pipeline.ApplyEffect();
    return result;
}

// The arguments follow the order of the expected chain, with echo between overdrive and gain. A
// nullopt echo and an empty one must both leave echo out.
std::shared_ptr<VoiceEffect> Make(float pitch, float bass, float treble, float overdrive,
                                  std::optional<std::string> echo, float gain) {
    return std::make_shared<VoiceEffect>(pitch, bass, treble, overdrive, std::move(echo), gain);
}

TEST(MobileSoXPipelineTest, SettingsBecomeTheChainInOrder) {
    struct Case {
        const char* name;
        std::shared_ptr<VoiceEffect> effect;
        std::vector<Effect> chain;
    };
    // Echo text is taken in groups of five words, the word echo and four numbers. Seven words give
    // one group and the two left over are dropped, ten words give two groups, and four words give
    // none. The other settings appear even when they are 0.
    const std::vector<Case> cases = {
        {"all zero", Make(0, 0, 0, 0, std::nullopt, 0),
         {{"pitch", "0"}, {"bass", "0"}, {"treble", "0"}, {"overdrive", "0"}, {"gain", "0"}}},
        {"numbers", Make(-300, 1.5f, -0.25f, 10, "", 6),
         {{"pitch", "-300"}, {"bass", "1.5"}, {"treble", "-0.25"}, {"overdrive", "10"}, {"gain", "6"}}},
        {"echo of seven words", Make(100, 0, 0, 0, "echo 0.8 0.88 60 0.4 extra words", -2),
         {{"pitch", "100"}, {"bass", "0"}, {"treble", "0"}, {"overdrive", "0"}, {"echo", "0.8", "0.88", "60", "0.4"},
          {"gain", "-2"}}},
        {"two echo groups", Make(0, 0, 0, 0, "echo 1 2 3 4 echo 5 6 7 8", 0),
         {{"pitch", "0"}, {"bass", "0"}, {"treble", "0"}, {"overdrive", "0"}, {"echo", "1", "2", "3", "4"},
          {"echo", "5", "6", "7", "8"}, {"gain", "0"}}},
        {"echo of four words", Make(0, 0, 0, 0, "echo 0.8 0.88 60", 0),
         {{"pitch", "0"}, {"bass", "0"}, {"treble", "0"}, {"overdrive", "0"}, {"gain", "0"}}},
    };
    for (const Case& c : cases) {
        Recorder rec;
        RunPipeline(rec, c.effect);
        EXPECT_EQ(rec.effects, c.chain) << c.name;
        EXPECT_THAT(rec.calls.front(), "init");
        // Compares the last two calls as a pair, so the library must be ended before it is quit,
        // however long the chain was.
        EXPECT_THAT(std::vector<std::string>(rec.calls.end() - 2, rec.calls.end()),
                    ::testing::ElementsAre("end", "quit"));
    }
}

TEST(MobileSoXPipelineTest, EffectPairsReplaceTheSettings) {
    struct Case {
        const char* name;
        std::vector<std::string> pairs;
        std::vector<Effect> chain;
    };
    // The list alternates a name and its argument text. "0.8 0.9 100 0.3" is split into four
    // arguments; "1 2 3 4 5" has one more than the add call has slots for, so bass is dropped and
    // treble still follows. A last name without a partner is left out, and an empty list gives an
    // empty chain instead of falling back to the settings.
    const std::vector<Case> cases = {
        {"pairs", {"pitch", "200", "echo", "0.8 0.9 100 0.3", "gain", "-3"},
         {{"pitch", "200"}, {"echo", "0.8", "0.9", "100", "0.3"}, {"gain", "-3"}}},
        {"five words skipped", {"bass", "1 2 3 4 5", "treble", "2"}, {{"treble", "2"}}},
        {"last name without arguments", {"gain", "1", "pitch"}, {{"gain", "1"}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        // The settings are all far from zero, so one of them slipping into the chain beside the
        // pairs would show at once.
        auto effect = Make(100, 100, 100, 100, "echo 1 2 3 4", 100);
        effect->effects = c.pairs;
        Recorder rec;
        RunPipeline(rec, effect);
        EXPECT_EQ(rec.effects, c.chain) << c.name;
        // The output rate does not follow the 22050 Hz input, and it is set even when the chain is
        // empty.
        EXPECT_EQ(rec.destRate, 44100) << c.name;
    }
}

TEST(MobileSoXPipelineTest, PrecisionFollowsTheSampleFormat) {
    // Only PCM32 asks for 32 bits; PCM16 and the raw value 0 both give 16.
    const std::pair<TTSSampleFormat, int> cases[] = {
        {TTSSampleFormat::PCM32, 32}, {TTSSampleFormat::PCM16, 16}, {static_cast<TTSSampleFormat>(0), 16}};
    for (const auto& [format, precision] : cases) {
        Recorder rec;
        RunPipeline(rec, Make(0, 0, 0, 0, std::nullopt, 0), format);
        EXPECT_EQ(rec.precision, precision);
        EXPECT_EQ(rec.rate, 22050);
        EXPECT_EQ(rec.channels, 1);
        EXPECT_EQ(rec.in, "/in/line.raw");
    }
}

TEST(MobileSoXPipelineTest, OutputIsAFreshWavInTheCacheFolder) {
    // Has to exist before the runs, because the output path is expected inside its cache folder.
    SpeechTempDir dir;
    Recorder first;
    Recorder second;
    const auto a = RunPipeline(first, Make(0, 0, 0, 0, std::nullopt, 0));
    const auto b = RunPipeline(second, Make(0, 0, 0, 0, std::nullopt, 0));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, first.out);
    // The same effect and input run twice must not share a file name, or the second line would
    // overwrite the first.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(fs::path(*a).parent_path(), dir.Cache());
    EXPECT_EQ(fs::path(*a).extension(), ".wav");
}

TEST(MobileSoXPipelineTest, NoEffectReportsNullWithoutTouchingTheLibrary) {
    Recorder rec;
    bool called = false;
    EXPECT_EQ(RunPipeline(rec, nullptr, TTSSampleFormat::PCM32, &called), std::nullopt);
    EXPECT_TRUE(called);
    // Not even init may be called, since there is nothing to apply; the callback still has to run,
    // or a waiting caller would hear nothing.
    EXPECT_TRUE(rec.calls.empty());
}

TEST(MobileSoXPipelineTest, RefusedEffectsAreLoggedAndTheChainGoesOn) {
    auto effect = Make(0, 0, 0, 0, std::nullopt, 0);
    effect->effects = std::vector<std::string>{"sinc", "300", "gain", "2"};
    Recorder rec;
    // Both effects are refused here. The log line is built from the name, the arguments and the
    // reason, and the final quit shows that a refusal does not cut the run short.
    rec.addResult = SOX_WRAPPER_REFUSED;
    engine::LogCapture log;
    RunPipeline(rec, effect);
    EXPECT_TRUE(log.Contains("effect skipped: sinc 300 (not allowed)"));
    EXPECT_EQ(rec.calls.back(), "quit");
}

TEST(MobileSoXPipelineTest, NumbersAreShortDecimalTexts) {
    // The texts are plain decimals without an exponent: -2e-5 is written as -0.00002 and 1e-7 as
    // 0.0000001. Values as small as 1e-30 become 0 without a sign, as does negative zero, and NaN
    // and infinity also become 0.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0"},         {-0.0f, "0"},         {1.5f, "1.5"},       {-300.0f, "-300"},      {0.1f, "0.1"},
        {12.25f, "12.25"},   {0.0001f, "0.0001"},  {-2e-5f, "-0.00002"}, {1e-7f, "0.0000001"}, {100000.0f, "100000"},
        {1e-30f, "0"},       {-1e-30f, "0"},       {NAN, "0"},          {INFINITY, "0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(MobileSoXPipeline::FormatNumber(value), text);
}

// What the formatter writes, the library's argument check accepts: tiny settings included.
TEST(MobileSoXPipelineTest, FormattedNumbersPassTheLibrarysArgumentCheck) {
    SpeechTempDir dir;
    const fs::path raw = SpeechFixtures() / "samplevoice" / "samplefloat.raw";
    auto effect = Make(0, 0, 0, 0, std::nullopt, 0);
    std::vector<std::string> chain;
    // Builds six gain effects, twelve words in all; 1e-30 enters the chain as the text 0.
    for (const float value : {0.0001f, -0.00002f, 1e-7f, 3.25f, -12.5f, 1e-30f}) {
        chain.insert(chain.end(), {"gain", MobileSoXPipeline::FormatNumber(value)});
    }
    effect->effects = chain;
    MobileSoXPipeline pipeline;
    std::optional<std::string> out;
    engine::LogCapture log;
    pipeline.Initialize(raw.string(), effect, 1, 22050, TTSSampleFormat::PCM32, dir.Cache().string(),
                        [&](const auto& path) { out = path; });
    pipeline.ApplyEffect();
    EXPECT_TRUE(out && fs::exists(*out));
    // The log has to be read as well, because a refused effect does not stop the chain and a file
    // alone would not prove that the arguments were accepted.
    EXPECT_FALSE(log.Contains("refused"));
    EXPECT_FALSE(log.Contains("skipped"));
}

// The real library: pitch and gain are heard in the written file.
TEST(MobileSoXPipelineTest, WritesA44100HzWavWithPitchAndGainApplied) {
    SpeechTempDir dir;
    const fs::path raw = SpeechFixtures() / "samplevoice" / "samplefloat.raw"; // 220 Hz at 0.25, 22050 Hz
    struct Measured {
        double frequency;
        double rms;
    };
    // Runs one pitch and gain pair and measures the result between samples 4410 and 39690, which
    // is 0.1 s to 0.9 s at 44100 Hz.
    auto measure = [&](float pitch, float gain) {
        MobileSoXPipeline pipeline;
        std::optional<std::string> out;
        auto effect = Make(pitch, 0, 0, 0, std::nullopt, gain);
        // With the pairs set, only pitch and gain reach the library; bass, treble and overdrive
        // stay out of the measurement.
        effect->effects = std::vector<std::string>{"pitch", MobileSoXPipeline::FormatNumber(pitch), "gain",
                                                   MobileSoXPipeline::FormatNumber(gain)};
        pipeline.Initialize(raw.string(), effect, 1, 22050, TTSSampleFormat::PCM32, dir.Cache().string(),
                            [&](const auto& path) { out = path; });
        pipeline.ApplyEffect();
        EXPECT_TRUE(out && fs::exists(*out));
        WavObject wav(std::make_shared<NormalFileHandle>(*out), WavFileMode::ReadWav);
        EXPECT_TRUE(wav.ReadWav());
        const WavFileData& d = *wav.FileData();
        EXPECT_EQ(d.SAMPLE_RATE, 44100u);
        EXPECT_EQ(d.CHANNELS, 1);
        // One second of sound, give or take one percent, so the pitch change must not alter the
        // duration.
        EXPECT_NEAR(static_cast<double>(d.SAMPLES.size()), 44100.0, 441.0);
        // The middle of the line, away from the effects' start and end.
        return Measured{ZeroCrossingFrequency(d.SAMPLES, 44100, 4410, 39690), Rms(d.SAMPLES, 4410, 39690)};
    };
    const Measured plain = measure(0, 0);
    // 1200 cents are one octave, so 220 Hz becomes 440 Hz, and 6 dB multiply the level by
    // 10^(6/20), about 1.995. The level is compared with the plain run, which takes the fixture's
    // own loudness out of the result.
    const Measured shifted = measure(1200, 6);
    EXPECT_NEAR(plain.frequency, 220.0, 2.0);
    // The RMS of a sine is its peak divided by the square root of two: 0.25 gives about 0.177.
    EXPECT_NEAR(plain.rms, 0.25 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(shifted.frequency, 440.0, 4.0);
    EXPECT_NEAR(shifted.rms / plain.rms, std::pow(10.0, 6.0 / 20.0), 0.05);
}

} // namespace
} // namespace qv
