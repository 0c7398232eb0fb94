/*
 * Drives the speech job from a speak request to the delivered clip, using scripted voices and
 * pipelines where a test needs a certain delay or failure. A request on TTSObject lets the voice
 * fill a TTSLine, runs the effect pipeline over its audio, has the voice make animation channels
 * and then calls back with track, channels, clip and text. Stage supplies the scene and a stepper,
 * and Result records the callback. Waiting routines move on when a frame is stepped, so the tests
 * step by hand; a pipeline with its own thread needs real time as well.
 */
#include "speech/TTSObject.h"

#include "SpeechTestSupport.h"
#include "animation/MorphChannel.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/MainThread.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/files/NormalFileHandle.h"
#include "native/SoxWrapper.h"
#include "speech/LineAudio.h"
#include "speech/MobileSoXPipeline.h"
#include "speech/SampleTTS.h"
#include "speech/WavObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <numbers>
#include <map>
#include <thread>

namespace qv {
namespace {

using namespace qv::testing;

// Keeps what the job hands over and counts the calls, so that a second callback would show.
// Callback captures this, so a Result must stay where it is for as long as the job may still call
// it.
struct Result {
    bool called = false;
    int calls = 0;
    InstructionTrack* track = nullptr;
    AnimationChannelListPtr channels;
    engine::AudioClipPtr clip;
    std::string text;

    TTSObject::ResultCallback Callback() {
        return [this](InstructionTrack* t, AnimationChannelListPtr c, engine::AudioClipPtr a, const std::string& s) {
            called = true;
            ++calls;
            track = t;
            channels = std::move(c);
            clip = std::move(a);
            text = s;
        };
    }
    // Samples counts per channel, so the buffer needs that number times the channels: one second
    // of stereo at 44100 Hz takes 88200 floats. Needs a delivered clip.
    std::vector<float> Samples() const {
        std::vector<float> data(static_cast<std::size_t>(clip->Samples() * clip->Channels()));
        clip->GetData(data, 0);
        return data;
    }
};

// A scene with one object carrying the speech component, stepped by hand.
struct Stage {
    // The order of these members matters: the loop takes the scene, the stepper takes the loop,
    // and object and tts are made in the scene. Because dir comes first it is destroyed last,
    // after the scene has let go of the component that works in its folders.
    SpeechTempDir dir;
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    engine::Object* object = scene.CreateObject("speaker");
    TTSObject* tts = object->AddComponent<TTSObject>();

    // Looks at the results before it steps, so a job that ended inside the request costs no frame.
    // Running out of frames is not reported here; the caller has to check the results itself.
    void RunUntil(const std::vector<Result*>& results, int maxFrames = 120) {
        for (int i = 0; i < maxFrames; ++i) {
            if (std::all_of(results.begin(), results.end(), [](Result* r) { return r->called; })) return;
            stepper.Step(1);
        }
    }
};

// Gives a non-null pointer that is the same on each call. It may only be compared, since no
// InstructionTrack lies behind it; the job just has to hand it back.
InstructionTrack* SomeTrack() {
    static int marker = 0;
    return reinterpret_cast<InstructionTrack*>(&marker);
}

// Initialize runs here, before any job, so GetAnimationData already returns the list that the
// end-to-end test compares with the delivered one.
std::shared_ptr<SampleTTS> FixtureVoice() {
    const fs::path meta = SpeechFixtures() / "samplevoice" / "sample16.voicemeta";
    auto voice = std::make_shared<SampleTTS>(engine::Json::parse(ReadBytes(meta)), std::make_shared<NormalFileHandle>(meta),
                                             ContentLocation::DocumentsPath, TTSEngineType::Sample);
    EXPECT_TRUE(voice->Initialize());
    return voice;
}

// A voice that needs a few frames per line, writes a 16-bit WAV whose tone depends on the text and
// makes one channel named after the text, all into the line it is given.
class SlowToneVoice : public TTSVoiceBase {
public:
    // The tests pass the persistent folder, so audio the job forgets to remove shows up there.
    // keepOutput is what FromCache answers; with true the job must leave the WAV alone.
    explicit SlowToneVoice(std::string folder, bool keepOutput = false)
        : TTSVoiceBase(engine::Json::object(), nullptr, TTSEngineType::NativeTTS), folder_(std::move(folder)),
          keepOutput_(keepOutput) {}

    bool Initialize() override { return true; }
    // latest_ belongs to the voice and is overwritten by each request, while the results go into
    // the line passed in. When two jobs overlap, one that read the getters instead of its own line
    // would get the other's audio.
    engine::Routine GenerateTTS(std::string text, std::string /*cacheDir*/, TTSLinePtr line,
                                GenerateCallback onFinished) override {
        latest_ = line;
        for (int i = 0; i < synthesisFrames; ++i) co_await engine::NextFrame{};
        // The text high gives 880 Hz and other texts give 220 Hz, two octaves apart, so a mix-up
        // between two jobs cannot pass as measuring error.
        const double frequency = text == "high" ? 880.0 : 220.0;
        // 16000 samples at 16000 Hz make one second. The amplitude of 0.3 gives an RMS of about
        // 0.21, well above the 0.1 that the late pipeline test asks for.
        WavFileData data = WavObject::ConstructHeaderPrototype(16000, 1, 1);
        for (int i = 0; i < 16000; ++i) {
            data.SAMPLES.push_back(static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * frequency * i / 16000.0)));
        }
        // The file is named after the text, so jobs that run at the same time in one folder need
        // different texts.
        const std::string path = folder_ + "/" + text + ".wav";
        WavObject(std::make_shared<NormalFileHandle>(path), WavFileMode::WriteWav).WriteWav(data);
        line->sampleDataPath = path;
        line->sampleRate = 16000;
        line->channels = 1;
        line->sampleFormat = TTSSampleFormat::PCM16;
        if (onFinished) onFinished(TTSGenerateStatus::Success);
    }
    // Notes the file before it waits, so a test can tell that the analysis has begun while it is
    // still running. The channel is named after the line's own audio, not after latest_: low.wav
    // gives "for low".
    engine::Routine GenerateAnimationData(std::string filePath, TTSLinePtr line) override {
        analysedFiles.push_back(filePath);
        for (int i = 0; i < analysisFrames; ++i) co_await engine::NextFrame{};
        auto channels = std::make_shared<AnimationChannelList>();
        channels->push_back(std::make_shared<MorphChannel>("for " + fs::path(line->sampleDataPath).stem().string(),
                                                           nullptr, false, false, false, true, 30));
        line->animationData = channels;
    }
    void Destroy() override {}
    void DeleteFiles() override {}
    void Shutdown() override {}
    AnimationChannelListPtr GetAnimationData() const override { return latest_ ? latest_->animationData : nullptr; }
    std::string GetSampleDataPath() const override { return latest_ ? latest_->sampleDataPath : std::string(); }
    // The cache folder is kept apart from the folder of the voice's own WAV, so a leftover file
    // tells which stage left it.
    std::string GetSoxOutputPath() const override { return FilePaths::TemporaryCachePath(); }
    bool Validate() override { return true; }
    bool FromCache(const std::string& /*path*/) const override { return keepOutput_; }

    // Frames spent in each stage, to be set before the request: 0 passes the stage without
    // waiting, a large number holds the job in it.
    int synthesisFrames = 3;
    int analysisFrames = 2;
    std::vector<std::string> analysedFiles;

private:
    std::string folder_;
    bool keepOutput_;
    TTSLinePtr latest_;
};

// A pipeline that reports what it is told to, writing the given bytes there first.
class ScriptedPipeline : public ISoXPipeline {
public:
    // The two optionals make three cases: no report means the pipeline reports null, a report
    // without contents names a file that this pipeline does not write, and both together put the
    // given bytes at the path before reporting it.
    ScriptedPipeline(std::optional<std::string> report, std::optional<Bytes> contents)
        : report_(std::move(report)), contents_(std::move(contents)) {}
    void Initialize(std::string, std::shared_ptr<const VoiceEffect>, int, int, TTSSampleFormat, std::string,
                    CompleteCallback onComplete) override {
        onComplete_ = std::move(onComplete);
    }
    // Reports before ApplyEffect returns, so whatever the callback uses must be in place before
    // the job makes this call.
    void ApplyEffect() override {
        if (report_ && contents_) WriteBytes(*report_, *contents_);
        onComplete_(report_);
    }
    void Destroy() override {}

private:
    std::optional<std::string> report_;
    std::optional<Bytes> contents_;
    CompleteCallback onComplete_;
};

// A pipeline that works elsewhere and reports after ApplyEffect has returned, the way a pipeline
// running a separate process does: from its own thread, in a later frame on the main thread, or
// never.
class LatePipeline : public ISoXPipeline {
public:
    // Never leaves the job to its effect timeout. TwiceFromAThread reports the same file twice in
    // a row, and the job must act on the first report alone.
    enum class Way { FromAThread, InALaterFrame, Never, TwiceFromAThread };
    LatePipeline(Way way, fs::path output, int* destroyed) : way_(way), output_(std::move(output)), destroyed_(destroyed) {}
    // A std::thread that is still joinable when it is destroyed ends the process, so the
    // destructor joins through Destroy even if nobody called that before.
    ~LatePipeline() override { Destroy(); }
    void Initialize(std::string inputFile, std::shared_ptr<const VoiceEffect>, int, int, TTSSampleFormat, std::string,
                    CompleteCallback onComplete) override {
        input_ = std::move(inputFile);
        onComplete_ = std::move(onComplete);
    }
    void ApplyEffect() override {
        if (way_ == Way::Never) return;
        if (way_ == Way::InALaterFrame) {
            // The inner post is made only when the outer one runs, so the report cannot come from
            // inside ApplyEffect. Both lambdas hold a bare this, which requires the pipeline to
            // stay alive until the report has run.
            engine::MainThread::Post([this] { engine::MainThread::Post([this] { Report(); }); });
            return;
        }
        // The 30 ms are real time and put the report after ApplyEffect has returned. The callback
        // then runs on this worker thread, not on the one that steps the frames.
        worker_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            Report();
            if (way_ == Way::TwiceFromAThread) Report();
        });
    }
    // The join comes first, so a worker that is still sleeping delivers its report before this
    // returns and none can follow later. It must not run on the worker itself, which cannot join
    // itself. The exchange lets the counter rise once per pipeline, although the destructor calls
    // this again after an explicit Destroy.
    void Destroy() override {
        if (worker_.joinable()) worker_.join();
        if (!cancelled_.exchange(true) && destroyed_) ++*destroyed_;
    }

private:
    void Report() {
        if (cancelled_) return;
        std::error_code ec;
        // The input is copied unchanged in place of an effect, so the clip carries the voice's own
        // tone. The second report copies onto the first one's file, hence overwrite_existing, and
        // ec keeps copy_file from throwing on the worker thread, where an uncaught exception would
        // end the process.
        fs::copy_file(input_, output_, fs::copy_options::overwrite_existing, ec);
        onComplete_(output_.string());
    }

    Way way_;
    fs::path output_;
    int* destroyed_;
    std::string input_;
    CompleteCallback onComplete_;
    std::thread worker_;
    // Set by Destroy and read by Report, which can be on different threads, hence atomic.
    std::atomic<bool> cancelled_{false};
};

// A voice that writes its line as 32-bit floats over several frames and tells of the growing
// file, as the embedded engine's voice does. How it ends: complete at the file it grew, moved to
// another file at the end, or failed (the file removed).
class GrowingFloatVoice : public TTSVoiceBase {
public:
    enum class End { Complete, Moved, Failed };
    GrowingFloatVoice(std::string folder, std::vector<float> samples, End end)
        : TTSVoiceBase(engine::Json::object(), nullptr, TTSEngineType::Calyra), folder_(std::move(folder)),
          samples_(std::move(samples)), end_(end) {}

    bool Initialize() override { return true; }
    // The callback is not used: the job learns the outcome from the end of the routine and from
    // the line. A set growingSampleDataPath means the file is still being written, a set
    // sampleDataPath names the finished file, and neither being set at the end means the line
    // failed.
    engine::Routine GenerateTTS(std::string, std::string, TTSLinePtr line, GenerateCallback) override {
        *line = TTSLine{};
        latest_ = line;
        const std::string path = folder_ + "/growing.raw";
        std::ofstream out(path, std::ios::binary);
        const auto bytes = reinterpret_cast<const char*>(samples_.data());
        const std::size_t total = samples_.size() * sizeof(float);
        // Pieces that split samples, a frame apart.
        for (std::size_t at = 0, piece = 4097; at < total; at += piece, piece = piece * 2 + 3) {
            // The pieces are 4097, 8197, 16397 bytes and so on, and the last is cut to what
            // remains. After the first the file holds 1024 whole floats and one byte of the next,
            // so a reader must leave that byte until the rest has arrived.
            out.write(bytes + at, static_cast<std::streamsize>(std::min(piece, total - at)));
            // Without the flush the bytes could still sit in the stream's buffer when the line
            // announces the file, and a reader would find less than was written.
            out.flush();
            line->sampleRate = 22050;
            line->channels = 1;
            line->sampleFormat = TTSSampleFormat::PCM32;
            line->growingSampleDataPath = path;
            co_await engine::NextFrame{};
        }
        // Closing comes before the growing path is cleared, so whoever sees the line finished
        // finds the complete file. It also comes before the file is removed or renamed.
        out.close();
        line->growingSampleDataPath.clear();
        if (end_ == End::Failed) {
            fs::remove(path);
            co_return;
        }
        line->sampleDataPath = path;
        if (end_ == End::Moved) {
            // The finished audio ends up under another name than the file the effect began on, so
            // the job can no longer take the begun output for this line's and must still deliver
            // the same clip.
            line->sampleDataPath = folder_ + "/moved.raw";
            fs::rename(path, line->sampleDataPath);
        }
    }
    void Destroy() override {}
    void DeleteFiles() override {}
    void Shutdown() override {}
    AnimationChannelListPtr GetAnimationData() const override { return nullptr; }
    std::string GetSampleDataPath() const override { return latest_ ? latest_->sampleDataPath : std::string(); }
    std::string GetSoxOutputPath() const override { return FilePaths::TemporaryCachePath(); }
    bool Validate() override { return true; }

private:
    std::string folder_;
    std::vector<float> samples_;
    End end_;
    TTSLinePtr latest_;
};

// However the pipeline behaves, the job must call back once and destroy the pipeline once. Only
// the pipeline that never reports ends without a clip, through the effect timeout and its log
// line.
TEST(SpeechJobTest, APipelineThatReportsLateOrNeverNeitherCrashesNorHangsTheJob) {
    using Way = LatePipeline::Way;
    struct Case {
        const char* name;
        Way way;
        bool clip;
    };
    const Case cases[] = {
        {"reports from its own thread", Way::FromAThread, true},
        {"reports twice", Way::TwiceFromAThread, true},
        {"reports in a later frame", Way::InALaterFrame, true},
        {"never reports", Way::Never, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        int destroyed = 0;
        const fs::path output = stage.dir.Cache() / "late.wav";
        stage.tts->SetEffectTimeout(5.0);  // engine time: the stepper advances it a frame a step
        stage.tts->SetPipelineFactory([&] { return std::make_unique<LatePipeline>(c.way, output, &destroyed); });
        engine::LogCapture log;
        Result result;
        stage.tts->TriggerSpeakRequest(std::make_shared<SlowToneVoice>(stage.dir.Persistent().string()),
                                       std::make_shared<VoiceEffect>(), "low", result.Callback(), nullptr, "");
        // Two clocks run here: a step advances engine time by a frame, while the worker sleeps in
        // real time. If a frame is 1/60 s, the 5 s timeout takes 300 steps, and with at least 1 ms
        // of sleep each that is 0.3 s, ten times the worker's 30 ms. The deadline ends the loop if
        // the job hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!result.called && std::chrono::steady_clock::now() < deadline) {
            stage.stepper.Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A few more frames give a second report the chance to cause a second callback, which the
        // count below would show.
        stage.stepper.Step(3);
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.clip != nullptr, c.clip);
        EXPECT_EQ(destroyed, 1);  // the job let go of its pipeline once it was done with it
        if (c.clip) {
            EXPECT_GT(Rms(result.Samples()), 0.1);
        } else {
            EXPECT_TRUE(log.Contains("did not report"));
        }
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty());
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
    }
}

TEST(SpeechJobTest, SampleVoiceSpeaksALineEndToEnd) {
    Stage stage;
    auto voice = FixtureVoice();
    struct Heard {
        double frequency;
        double rms;
    };
    auto speak = [&](std::shared_ptr<const VoiceEffect> effect) {
        Result result;
        stage.tts->TriggerSpeakRequest(voice, effect, "Any text at all", result.Callback(), SomeTrack(), "");
        stage.RunUntil({&result});
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.track, SomeTrack());
        EXPECT_EQ(result.text, "Any text at all");
        // Pointers are compared: the voice's own channel list passes through the job as it is,
        // whatever the effect.
        EXPECT_EQ(result.channels, voice->GetAnimationData());
        EXPECT_EQ(result.channels->size(), 7u);
        EXPECT_NE(result.clip, nullptr);
        // An ASSERT macro returns without a value and so cannot be used in this lambda. Zeros make
        // the comparisons outside fail without touching the null clip.
        if (result.clip == nullptr) return Heard{0, 0};
        // The recording is at 22050 Hz and the clip at 44100 Hz, so the job resamples; the length
        // in seconds must stay the same.
        EXPECT_EQ(result.clip->Frequency(), 44100);
        EXPECT_EQ(result.clip->Channels(), 1);
        EXPECT_NEAR(result.clip->Length(), 1.0f, 0.02f);
        // Neither the ".raw" file nor the effect output stays behind.
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty());
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
        const auto samples = result.Samples();
        // The window from 4410 to 39690 is 0.1 s to 0.9 s at 44100 Hz, which keeps the two ends of
        // the sound out of the measurement.
        return Heard{ZeroCrossingFrequency(samples, 44100, 4410, 39690), Rms(samples, 4410, 39690)};
    };
    const Heard neutral = speak(std::make_shared<VoiceEffect>(0, 0, 0, 0, std::nullopt, 0));
    // The first argument works in cents: 1200 is an octave and turns 220 Hz into 440 Hz. The last
    // works in decibels: 6 gives a factor of 10^(6/20), about 1.995, so this take must be nearly
    // twice as loud as the neutral one.
    const Heard changed = speak(std::make_shared<VoiceEffect>(1200, 0, 0, 0, std::nullopt, 6));
    EXPECT_NEAR(neutral.frequency, 220.0, 3.0);
    EXPECT_NEAR(neutral.rms, 0.25 / std::sqrt(2.0), 0.03); // overdrive 0 still shapes the wave a little
    EXPECT_NEAR(changed.frequency, 440.0, 5.0);
    EXPECT_NEAR(changed.rms / neutral.rms, std::pow(10.0, 6.0 / 20.0), 0.1);
}

TEST(SpeechJobTest, TheDeliveredClipPlays) {
    Stage stage;
    // With Manual output the test pulls the audio itself through Render. The mixer is started and
    // stopped through static calls, so it is shared by the whole process and would still be
    // running in the next test without the Shutdown at the end.
    ASSERT_TRUE(engine::AudioMixer::Start({48000, 1024, 8, engine::AudioOutput::Manual}));
    Result result;
    stage.tts->TriggerSpeakRequest(FixtureVoice(), std::make_shared<VoiceEffect>(), "x", result.Callback(), nullptr, "");
    stage.RunUntil({&result});
    ASSERT_NE(result.clip, nullptr);
    EXPECT_EQ(result.track, nullptr);
    auto* source = stage.object->AddComponent<engine::AudioSource>();
    source->SetClip(result.clip);
    source->Play();
    // Room for 9600 frames of two channels, 0.2 s at 48000 Hz. The first render uses half of it,
    // the second all of it, and the level is measured after the second.
    std::vector<float> mix(2 * 9600);
    engine::AudioMixer::Render(mix.data(), 4800); // the play command lands in the first block
    engine::AudioMixer::Render(mix.data(), 9600);
    EXPECT_GT(Rms(mix), 0.05);
    engine::AudioMixer::Shutdown();
}

// Each row breaks the job at a later point, from the voice that makes no audio to an effect output
// that cannot be read. The track and text must still come back, so the receiver can tell which
// request failed, while channels and clip are null.
TEST(SpeechJobTest, FailuresCallBackWithNothingAndLeaveNoFiles) {
    struct Case {
        const char* name;
        // Chooses the voice and also serves as the expectation for pipelineMade: without
        // synthesized audio the job must not ask for a pipeline at all.
        bool voiceWritesAudio;
        // Takes the cache folder as an argument because the folder exists only once the row's
        // Stage is built.
        std::function<std::unique_ptr<ISoXPipeline>(const fs::path& cache)> pipeline;
        std::vector<std::string> logLines;
    };
    const Bytes notAWav = {'j', 'u', 'n', 'k'};
    const std::vector<Case> cases = {
        {"no synthesized audio", false, nullptr,
         {"TTSObject::RequestLipAndAudioResponse no audioout file found: "}},
        {"effect reports null", true,
         [](const fs::path&) { return std::make_unique<ScriptedPipeline>(std::nullopt, std::nullopt); },
         {"TTSObject::RequestLipAndAudioResponse no outsoxfile found: ", "TTSObject::RequestLipAndAudioResponse/JobStatus.Failure"}},
        {"effect wrote nothing", true,
         [](const fs::path& cache) {
             return std::make_unique<ScriptedPipeline>((cache / "none.wav").string(), std::nullopt);
         },
         {"no outsoxfile found: ", "/JobStatus.Failure"}},
        {"effect output is no WAV", true,
         [notAWav](const fs::path& cache) {
             return std::make_unique<ScriptedPipeline>((cache / "bad.wav").string(), notAWav);
         },
         {"Error reading wav file: ", "Error getting audio clip: ", "/JobStatus.Failure"}},
    };
    for (const Case& c : cases) {
        Stage stage;
        // A sample voice whose recording is missing synthesizes nothing.
        std::shared_ptr<TTSVoiceBase> speaking =
            c.voiceWritesAudio ? std::shared_ptr<TTSVoiceBase>(std::make_shared<SlowToneVoice>(stage.dir.Persistent().string()))
                               : std::make_shared<SampleTTS>(engine::Json{{"voice", "missing.wav"}},
                                                             std::make_shared<NormalFileHandle>(stage.dir.Root() / "v.voicemeta"),
                                                             ContentLocation::DocumentsPath, TTSEngineType::Sample);
        bool pipelineMade = false;
        const fs::path cache = stage.dir.Cache();
        stage.tts->SetPipelineFactory([&]() -> std::unique_ptr<ISoXPipeline> {
            pipelineMade = true;
            return c.pipeline ? c.pipeline(cache) : std::make_unique<MobileSoXPipeline>();
        });
        engine::LogCapture log;
        Result result;
        stage.tts->TriggerSpeakRequest(speaking, std::make_shared<VoiceEffect>(), "line", result.Callback(), SomeTrack(), "");
        stage.RunUntil({&result});
        // The extra frames would reveal a second callback and let the job finish its cleaning up
        // before the folders are checked.
        stage.stepper.Step(3);
        EXPECT_EQ(result.calls, 1) << c.name;
        EXPECT_EQ(result.track, SomeTrack()) << c.name;
        EXPECT_EQ(result.channels, nullptr) << c.name;
        EXPECT_EQ(result.clip, nullptr) << c.name;
        EXPECT_EQ(result.text, "line") << c.name;
        EXPECT_EQ(pipelineMade, c.voiceWritesAudio) << c.name;
        // The expected texts are parts of log lines that stop before the path, since the temporary
        // folder is not known to the table.
        for (const auto& line : c.logLines) EXPECT_TRUE(log.Contains(line)) << c.name << ": " << line;
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty()) << c.name;
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty()) << c.name;
    }
}

// Both requests are made before a frame is stepped, so the jobs overlap on one voice and its
// latest_ ends up as the line of the second. The first job can get its 220 Hz and its own channel
// only through the line it passed in.
TEST(SpeechJobTest, TwoJobsOnOneVoiceKeepTheirOwnResults) {
    Stage stage;
    auto voice = std::make_shared<SlowToneVoice>(stage.dir.Persistent().string());
    Result low;
    Result high;
    stage.tts->TriggerSpeakRequest(voice, std::make_shared<VoiceEffect>(), "low", low.Callback(), nullptr, "");
    stage.tts->TriggerSpeakRequest(voice, std::make_shared<VoiceEffect>(), "high", high.Callback(), nullptr, "");
    stage.RunUntil({&low, &high});
    ASSERT_NE(low.clip, nullptr);
    ASSERT_NE(high.clip, nullptr);
    EXPECT_NEAR(ZeroCrossingFrequency(low.Samples(), 44100, 4410, 39690), 220.0, 3.0);
    EXPECT_NEAR(ZeroCrossingFrequency(high.Samples(), 44100, 4410, 39690), 880.0, 8.0);
    ASSERT_EQ(low.channels->size(), 1u);
    EXPECT_EQ((*low.channels)[0]->GetChannelName(), "for low");
    EXPECT_EQ((*high.channels)[0]->GetChannelName(), "for high");
    // The analysis ran on each job's own effect output.
    ASSERT_EQ(voice->analysedFiles.size(), 2u);
    // Equal paths would mean that one job wrote its effect output over the other's.
    EXPECT_NE(voice->analysedFiles[0], voice->analysedFiles[1]);
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty());
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
}

// When FromCache answers true the WAV belongs to the voice: the job must still remove its own
// effect output but leave low.wav where it is.
TEST(SpeechJobTest, AudioTheVoiceKeepsStaysOnStorage) {
    Stage stage;
    auto voice = std::make_shared<SlowToneVoice>(stage.dir.Persistent().string(), true);
    Result result;
    stage.tts->TriggerSpeakRequest(voice, std::make_shared<VoiceEffect>(), "low", result.Callback(), nullptr, "");
    stage.RunUntil({&result});
    ASSERT_NE(result.clip, nullptr);
    EXPECT_EQ(SpeechTempDir::FilesIn(stage.dir.Persistent()), (std::vector<fs::path>{stage.dir.Persistent() / "low.wav"}));
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
}

TEST(SpeechJobTest, CacheFolderWithSpacesStillLoads) {
    Stage stage;
    // Each odd part of this name would change if the path were handled as a URL: %20 would turn
    // into a space and # would cut off the rest. The clip loads only if the path arrives as it was
    // written.
    const fs::path spaced = stage.dir.Root() / "my cache #1 %20 ü";
    fs::create_directories(spaced);
    FilePaths::SetTemporaryCachePath(spaced.string());
    Result result;
    stage.tts->TriggerSpeakRequest(FixtureVoice(), std::make_shared<VoiceEffect>(), "x", result.Callback(), nullptr, "");
    stage.RunUntil({&result});
    EXPECT_NE(result.clip, nullptr);
    EXPECT_TRUE(SpeechTempDir::FilesIn(spaced).empty());
}

TEST(SpeechJobTest, AnAbandonedJobRemovesItsFiles) {
    Stage stage;
    auto voice = std::make_shared<SlowToneVoice>(stage.dir.Persistent().string());
    // No wait in synthesis and 1000 frames of analysis hold the job at the point where its effect
    // output lies on storage and the callback is still to come.
    voice->synthesisFrames = 0;
    voice->analysisFrames = 1000;
    Result result;
    stage.tts->TriggerSpeakRequest(voice, std::make_shared<VoiceEffect>(), "low", result.Callback(), nullptr, "");
    // Steps until the analysis has noted its file, at most 30 frames, so the test does not depend
    // on how many frames the stages before it take.
    for (int i = 0; i < 30 && voice->analysedFiles.empty(); ++i) stage.stepper.Step(1);
    ASSERT_EQ(voice->analysedFiles.size(), 1u);
    EXPECT_TRUE(fs::exists(voice->analysedFiles[0]));
    // Destroying the object abandons the job in the middle of its wait. It gets no further frame
    // in which to tidy up, so the files have to be removed as the job itself is torn down.
    stage.scene.Destroy(stage.object);
    stage.stepper.Step(2);
    EXPECT_FALSE(result.called);
    EXPECT_FALSE(fs::exists(voice->analysedFiles[0]));
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty());
}

// The effect begins on the samples while the voice still writes them and ends with the same clip,
// to the sample, as the effect run over the finished file; a line that ends elsewhere or fails
// leaves no output of the begun effect.
TEST(SpeechJobTest, AnEffectBegunOnGrowingSamplesGivesTheWholeFilesClip) {
    std::vector<float> samples(33075); // 1.5 s at 22050 Hz: a gliding tone with a quiet stretch
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        // A signal that keeps changing, so a piece that was lost, doubled or shifted would show in
        // the comparison of the two clips.
        samples[i] = static_cast<float>((t > 0.6 && t < 0.8 ? 0.05 : 0.6) * std::sin(2.0 * std::numbers::pi * (180.0 + 90.0 * t) * t));
    }
    const auto effect = std::make_shared<VoiceEffect>(-250.0f, 3.0f, -2.0f, 0.0f, std::nullopt, -1.0f);

    std::vector<float> whole;
    {
        // The reference is made in a temporary folder of its own, which the end of this block
        // removes before the first Stage sets up its folders.
        SpeechTempDir dir;
        const std::string raw = (dir.Root() / "line.raw").string();
        // The unnamed stream is destroyed at the end of this statement, which closes the file, so
        // the pipeline below reads it complete.
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
        SoxCalls plain = SoxCalls::Native();
        plain.streamBegin = nullptr; // never streams
        MobileSoXPipeline pipeline(plain);
        std::optional<std::string> output;
        pipeline.Initialize(raw, effect, 1, 22050, TTSSampleFormat::PCM32, "", [&](const auto& path) { output = path; });
        // Without a stream function the early begin must be refused; the reference then comes from
        // ApplyEffect working over the whole file.
        ASSERT_FALSE(pipeline.BeginWhileInputGrows());
        pipeline.ApplyEffect();
        ASSERT_TRUE(output.has_value());
        WavObject wav(std::make_shared<NormalFileHandle>(*output), WavFileMode::ReadWav);
        ASSERT_TRUE(wav.ReadWav());
        whole = wav.FileData()->SAMPLES;
        // 1.5 s at 44100 Hz are 66150 samples, so this bound stops the test if the reference
        // itself came out much too short.
        ASSERT_GT(whole.size(), 60000u);
    }

    using End = GrowingFloatVoice::End;
    for (const End end : {End::Complete, End::Moved, End::Failed}) {
        Stage stage;
        int streams = 0;
        stage.tts->SetPipelineFactory([&streams] {
            SoxCalls calls = SoxCalls::Native();
            // Wraps the real function to count the streams begun, since the delivered clip alone
            // would not show whether the effect started early.
            calls.streamBegin = [&streams](sox_wrapper_stream** stream, const char* in, const char* out, int rate,
                                           int channels, int precision, int destRate) {
                ++streams;
                return sox_wrapper_stream_begin(stream, in, out, rate, channels, precision, destRate);
            };
            return std::make_unique<MobileSoXPipeline>(calls);
        });
        auto voice = std::make_shared<GrowingFloatVoice>(stage.dir.Persistent().string(), samples, end);
        Result result;
        stage.tts->TriggerSpeakRequest(voice, effect, "line", result.Callback(), nullptr, "");
        stage.RunUntil({&result});
        const int e = static_cast<int>(end);
        ASSERT_EQ(result.calls, 1) << e;
        // One begin for each ending: the effect did start on the growing file, and the moved line
        // gets its clip without a second stream.
        EXPECT_EQ(streams, 1) << e;
        if (end == End::Failed) {
            EXPECT_EQ(result.clip, nullptr);
        } else {
            ASSERT_NE(result.clip, nullptr) << e;
            // Exact equality of floats: working in pieces may not change a single sample compared
            // with one run over the file.
            EXPECT_EQ(result.Samples(), whole) << e;
        }
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty()) << e;
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty()) << e;
    }
}

// A voice that speaks into memory, as the embedded engine's does: the test hands the line its
// pieces and its end, between frames.
class MemoryVoice : public TTSVoiceBase {
public:
    MemoryVoice() : TTSVoiceBase(engine::Json::object(), nullptr, TTSEngineType::Calyra) {}

    bool Initialize() override { return true; }
    engine::Routine GenerateTTS(std::string, std::string, TTSLinePtr line, GenerateCallback) override {
        *line = TTSLine{};
        // The line and the test share this one object: the job reads it through the line, the test
        // appends to it through current. The rate, channels and format are set before the audio is
        // attached, so whoever finds the audio finds them too.
        const auto audio = std::make_shared<LineAudio>();
        line->sampleRate = 22050;
        line->channels = 1;
        line->sampleFormat = TTSSampleFormat::PCM32;
        line->audio = audio;
        current = audio;
        while (!audio->Ended()) co_await engine::NextFrame{};
        // Audio that ended without being spoken is withdrawn. With neither audio nor a file path
        // in the line, the job reports that there was no synthesized audio.
        if (!audio->Spoken()) line->audio = nullptr;
    }
    // Finishes in its first step; a frame spent here would push the clip past the frame in which
    // the test expects it.
    engine::Routine GenerateAnimationData(std::string, TTSLinePtr line) override {
        auto channels = std::make_shared<AnimationChannelList>();
        channels->push_back(std::make_shared<MorphChannel>("spoken", nullptr, false, false, false, true, 30));
        line->animationData = channels;
        co_return;
    }
    void Destroy() override {}
    void DeleteFiles() override {}
    void Shutdown() override {}
    AnimationChannelListPtr GetAnimationData() const override { return nullptr; }
    std::string GetSampleDataPath() const override { return {}; }
    std::string GetSoxOutputPath() const override { return FilePaths::TemporaryCachePath(); }
    bool Validate() override { return true; }

    // Null until the first request and replaced by each later one, so a test that needs an earlier
    // line must keep its own pointer.
    std::shared_ptr<LineAudio> current;
};

// 1.5 s at 22050 Hz: a gliding tone with a quiet stretch.
std::vector<float> GlidingTone() {
    std::vector<float> samples(33075);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        // The phase 2 pi (180 + 90 t) t means a frequency of 180 + 180 t: 180 Hz at the start and
        // 450 Hz at 1.5 s. Between 0.6 s and 0.8 s the level drops from 0.6 to 0.05.
        samples[i] = static_cast<float>((t > 0.6 && t < 0.8 ? 0.05 : 0.6) * std::sin(2.0 * std::numbers::pi * (180.0 + 90.0 * t) * t));
    }
    return samples;
}

// The clip's samples the effect gives over the line's finished float file.
std::vector<float> EffectOverFile(const std::vector<float>& samples, const std::shared_ptr<const VoiceEffect>& effect) {
    SpeechTempDir dir;
    const std::string raw = (dir.Root() / "line.raw").string();
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    SoxCalls plain = SoxCalls::Native();
    // Keeps the reference on the whole-file path, so it does not rest on the streaming it is
    // compared with.
    plain.streamBegin = nullptr;
    MobileSoXPipeline pipeline(plain);
    std::optional<std::string> output;
    pipeline.Initialize(raw, effect, 1, 22050, TTSSampleFormat::PCM32, "", [&](const auto& path) { output = path; });
    // The output is read right after this call, which relies on this pipeline reporting before
    // ApplyEffect returns.
    pipeline.ApplyEffect();
    // An empty vector stands for a missing report as well as for a WAV that cannot be read, so a
    // caller must check the size before comparing with it.
    if (!output) return {};
    WavObject wav(std::make_shared<NormalFileHandle>(*output), WavFileMode::ReadWav);
    return wav.ReadWav() ? wav.FileData()->SAMPLES : std::vector<float>{};
}

// Hands the line its samples in pieces, a frame apart; the job must not end before the line does.
void SpeakInPieces(Stage& stage, MemoryVoice& voice, const std::vector<float>& samples, const Result& result) {
    // The pieces are 997, 1997, 3997, 7997 and 15997 samples and a rest of 2090, so GlidingTone's
    // 33075 samples take six frames. The request must have been made before, since it is what sets
    // current.
    for (std::size_t at = 0, piece = 997; at < samples.size(); at += piece, piece = piece * 2 + 3) {
        voice.current->Append(samples.data() + at, std::min(piece, samples.size() - at));
        stage.stepper.Step(1);
        EXPECT_FALSE(result.called);
    }
}

// The line's audio stays in memory from the voice through the effect to the clip, and the job
// ends in the very frame that finds the line ended, with the clip the file road gives, to the
// sample; a pipeline that cannot work in memory gets the line as a file and gives the same, a
// little later.
TEST(SpeechJobTest, ALineSpokenIntoMemoryEndsInTheFrameItEndsWithTheFileRoadsClip) {
    const std::vector<float> samples = GlidingTone();
    const auto effect = std::make_shared<VoiceEffect>(-250.0f, 3.0f, -2.0f, 0.0f, std::nullopt, -1.0f);
    const std::vector<float> whole = EffectOverFile(samples, effect);
    ASSERT_GT(whole.size(), 60000u);
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory ? "in memory" : "through a file");
        Stage stage;
        int memoryStreams = 0;
        stage.tts->SetPipelineFactory([&memoryStreams, inMemory] {
            SoxCalls calls = SoxCalls::Native();
            calls.streamBeginSamples = [&memoryStreams](sox_wrapper_stream** stream, int rate, int channels, int destRate,
                                                        std::vector<float>* output) {
                ++memoryStreams;
                return sox_wrapper_stream_begin_samples(stream, rate, channels, destRate, output);
            };
            // A null function tells the pipeline that it cannot work in memory, so the job has to
            // put the line into a file; the count must then stay 0.
            if (!inMemory) calls.streamBeginSamples = nullptr;
            return std::make_unique<MobileSoXPipeline>(calls);
        });
        auto voice = std::make_shared<MemoryVoice>();
        Result result;
        stage.tts->TriggerSpeakRequest(voice, effect, "line", result.Callback(), SomeTrack(), "");
        // No frame has been stepped yet: the request itself runs the voice up to its first wait,
        // which is what lets the test append right away.
        ASSERT_NE(voice->current, nullptr);
        SpeakInPieces(stage, *voice, samples, result);
        // The voice looks at Ended once per frame, so nothing happens until the following step. On
        // the memory road that single step must carry the job through effect, analysis and clip.
        voice->current->End(true);
        stage.stepper.Step(1);
        // The file road loads its clip a frame or two later, as the platform's loading does.
        if (!inMemory) stage.RunUntil({&result}, 10);
        ASSERT_EQ(result.calls, 1);
        // Both roads give the same clip, so only this count proves which one was taken.
        EXPECT_EQ(memoryStreams, inMemory ? 1 : 0);
        EXPECT_EQ(result.track, SomeTrack());
        ASSERT_NE(result.clip, nullptr);
        EXPECT_EQ(result.clip->Frequency(), 44100);
        EXPECT_EQ(result.Samples(), whole);
        ASSERT_NE(result.channels, nullptr);
        EXPECT_EQ((*result.channels)[0]->GetChannelName(), "spoken");
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty());
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
    }
}

// A stage of a line in memory that fails reports as the file road's stage did.
TEST(SpeechJobTest, FailuresOfALineInMemoryReportAsBefore) {
    // spoken is what the test tells the line at its end, withEffect decides whether the request
    // carries an effect, and chainFails makes the stream's last call report an error.
    struct Case {
        const char* name;
        bool spoken;
        bool withEffect;
        bool chainFails;
        std::vector<std::string> logLines;
    };
    const std::vector<Case> cases = {
        {"the voice fails", false, true, false, {"TTSObject::RequestLipAndAudioResponse no audioout file found: "}},
        {"no effect", true, false, false,
         {"TTSObject::RequestLipAndAudioResponse no outsoxfile found: ", "TTSObject::RequestLipAndAudioResponse/JobStatus.Failure"}},
        {"the effect chain fails", true, true, true,
         {"the effect chain failed", "TTSObject::RequestLipAndAudioResponse no outsoxfile found: ",
          "TTSObject::RequestLipAndAudioResponse/JobStatus.Failure"}},
    };
    const std::vector<float> samples = GlidingTone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        stage.tts->SetPipelineFactory([chainFails = c.chainFails] {
            SoxCalls calls = SoxCalls::Native();
            if (chainFails) {
                // The real end still runs and only its result is replaced, so the samples pass
                // through the chain as usual and the failure appears at the very last step.
                calls.streamEnd = [](sox_wrapper_stream* stream) {
                    sox_wrapper_stream_end(stream);
                    return static_cast<int>(SOX_WRAPPER_ERROR);
                };
            }
            return std::make_unique<MobileSoXPipeline>(calls);
        });
        auto voice = std::make_shared<MemoryVoice>();
        engine::LogCapture log;
        Result result;
        // A request without an effect does not deliver the plain samples: it ends as a failure
        // with a missing effect output, as the log lines of its row show.
        stage.tts->TriggerSpeakRequest(voice, c.withEffect ? std::make_shared<VoiceEffect>() : nullptr, "line",
                                       result.Callback(), SomeTrack(), "");
        // The check inside holds for the failing rows too: even a job without an effect must wait
        // until the line has ended before it calls back.
        SpeakInPieces(stage, *voice, samples, result);
        voice->current->End(c.spoken);
        stage.RunUntil({&result}, 10);
        stage.stepper.Step(2);
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.track, SomeTrack());
        EXPECT_EQ(result.clip, nullptr);
        EXPECT_EQ(result.channels, nullptr);
        for (const auto& line : c.logLines) EXPECT_TRUE(log.Contains(line)) << line;
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty());
        EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
    }
}

// A job abandoned while its line is spoken lets go of it: later pieces reach nobody.
TEST(SpeechJobTest, AJobAbandonedWhileItsLineIsSpokenInMemoryLetsGoOfIt) {
    const std::vector<float> samples = GlidingTone();
    Stage stage;
    auto voice = std::make_shared<MemoryVoice>();
    Result result;
    stage.tts->TriggerSpeakRequest(voice, std::make_shared<VoiceEffect>(), "line", result.Callback(), nullptr, "");
    // 5000 of the 33075 samples are handed over and one frame is stepped, so the job is abandoned
    // with its line partly spoken.
    voice->current->Append(samples.data(), 5000);
    stage.stepper.Step(1);
    stage.scene.Destroy(stage.object);
    stage.stepper.Step(2);
    // The test still owns the audio through current, so these calls reach a live object; what they
    // must not reach is the job that was destroyed.
    voice->current->Append(samples.data() + 5000, samples.size() - 5000);
    voice->current->End(true);
    stage.stepper.Step(2);
    EXPECT_FALSE(result.called);
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty());
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
}

TEST(SpeechJobTest, ReadAudioClipOfAMissingFile) {
    Stage stage;
    engine::LogCapture log;
    bool done = false;
    // Starts out as a real clip, so the null found at the end can only have been put there by the
    // callback.
    engine::AudioClipPtr clip = engine::AudioClip::Create("x", 1, 1, 8000, false);
    // No frame is stepped before the checks: a missing file has to be answered while StartRoutine
    // is still running the routine's first part.
    stage.tts->StartRoutine(stage.tts->ReadAudioClip((stage.dir.Root() / "nope.wav").string(), [&](engine::AudioClipPtr c) {
        done = true;
        clip = std::move(c);
    }));
    EXPECT_TRUE(done);
    EXPECT_EQ(clip, nullptr);
    EXPECT_TRUE(log.Contains("File missing: "));
}

} // namespace
} // namespace qv
