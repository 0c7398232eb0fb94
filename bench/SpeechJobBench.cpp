// A spoken line with the embedded engine: the whole speech job (synthesis, voice effect, clip and
// lip sync) beside espeak-ng's synthesis of the same line alone, in turns, with the frame loop at
// the program's rate, for a 3 s and a 30 s line; and the voice effect step alone on a line's
// samples.
//
// espeak-ng's first lines in a process are slower (its data still being read in, the processor
// not yet at speed), so every case warms up the same way before it is timed. The job's time is
// held against espeak-ng's from the same run; --benchmark_enable_random_interleaving=true with
// repetitions spreads a machine's changing load over both alike.
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/MainThread.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"
#include "native/EspeakSpeech.h"
#include "speech/CalyraAndroidTTS.h"
#include "speech/MobileSoXPipeline.h"
#include "speech/TTSObject.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double kWarmUpSeconds = 0.5;

// About four seconds of speech.
constexpr const char* kLine = "The little boat drifted slowly across the quiet lake as the evening light faded.";

// About three seconds of speech.
constexpr const char* kShortLine = "The little boat drifted slowly across the quiet lake.";

void BM_EspeakSynthesisAlone(benchmark::State& state) {
    double seconds = 0.0;
    for (auto _ : state) {
        const auto utterance = native::EspeakSpeech::Synthesize("en-us", kLine);
        if (!utterance) {
            state.SkipWithError("espeak-ng cannot speak");
            return;
        }
        seconds = static_cast<double>(utterance->samples.size()) / utterance->sampleRate;
        benchmark::DoNotOptimize(utterance->samples.data());
    }
    state.counters["audio_s"] = seconds;
}
BENCHMARK(BM_EspeakSynthesisAlone)->MinWarmUpTime(kWarmUpSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();

// About 30 seconds of speech.
constexpr const char* kLongLine =
    "The little boat drifted slowly across the quiet lake as the evening light faded behind the hills. "
    "On the shore, an old man sat on a wooden bench and watched the water turn from gold to grey. "
    "He had come here every evening for forty years, first with his wife, then with his children, and now alone. "
    "The birds settled in the reeds, a dog barked somewhere in the village, and the first stars came out "
    "one by one above the dark line of the trees. When the boat touched the shore at last, he stood up, "
    "folded his newspaper under his arm, and walked slowly home along the narrow path between the fields.";

// The program's frame loop: frames at 60 per second, paced by sleeping, as app/main.cpp runs them.
constexpr double kProgramFramesPerSecond = 60.0;

// The job against espeak-ng's synthesis alone of the same line, in turns, while the frame loop
// ticks at the program's rate: each turn times the synthesis called directly, then a whole job
// started at the beginning of a frame and ended by its callback. The ratio of their totals is the
// counter "job_over_synthesis".
void SpeechJobAtProgramFrameRate(benchmark::State& state, const char* line) {
    using Clock = std::chrono::steady_clock;
    const fs::path root = fs::temp_directory_path() / ("qv_speechbench_" + std::to_string(::getpid()));
    fs::create_directories(root / "voice");
    qv::FilePaths::SetPersistentDataPath((root / "persistent").string());
    qv::FilePaths::SetTemporaryCachePath((root / "cache").string());
    std::ofstream(root / "voice" / "icon.png") << "icon";
    const engine::Json meta = {{"id", "voice.calyra.en-us"}, {"engine", "calyra"}, {"name", "Ava"},
                               {"icon", "icon.png"}, {"variations", engine::Json::array()}};
    auto voice = std::make_shared<qv::CalyraAndroidTTS>(
        meta, std::make_shared<qv::NormalFileHandle>((root / "voice" / "ava.voicemeta").string()), qv::TTSEngineType::Calyra);
    if (!voice->Initialize()) {
        state.SkipWithError("the embedded engine has no en-us voice");
        return;
    }
    const engine::LogLevel consoleLevel = engine::Log::ConsoleLevel();
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    engine::Scene scene;
    engine::Loop loop{scene};
    auto* tts = scene.CreateObject("speaker")->AddComponent<qv::TTSObject>();
    const auto effect = std::make_shared<qv::VoiceEffect>();
    double audioSeconds = 0.0;
    double synthesisTotal = 0.0;
    double jobTotal = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto synthesisStart = Clock::now();
        const auto utterance = native::EspeakSpeech::Synthesize("en-us", line);
        const double synthesis = std::chrono::duration<double>(Clock::now() - synthesisStart).count();
        if (!utterance) {
            state.SkipWithError("espeak-ng cannot speak");
            break;
        }
        std::atomic<bool> done{false};
        Clock::time_point jobStart;
        Clock::time_point jobEnd;
        engine::AudioClipPtr clip;
        // Started at the beginning of a frame, as a page call or an instruction starts one.
        engine::MainThread::Post([&] {
            jobStart = Clock::now();
            tts->TriggerSpeakRequest(voice, effect, line,
                                     [&](qv::InstructionTrack*, qv::AnimationChannelListPtr, engine::AudioClipPtr c,
                                         const std::string&) {
                                         jobEnd = Clock::now();
                                         clip = std::move(c);
                                         done = true;
                                     },
                                     nullptr, "");
        });
        // Bounded: a line far longer than this one is spoken in well under a minute.
        frames += loop.RunUntil(done, static_cast<std::int64_t>(60 * kProgramFramesPerSecond), kProgramFramesPerSecond);
        if (!done || clip == nullptr) {
            state.SkipWithError("the job gave no clip");
            break;
        }
        const double job = std::chrono::duration<double>(jobEnd - jobStart).count();
        state.SetIterationTime(job);
        synthesisTotal += synthesis;
        jobTotal += job;
        audioSeconds = clip->Length();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && synthesisTotal > 0.0) {
        state.counters["audio_s"] = audioSeconds;
        state.counters["synthesis_ms"] = synthesisTotal / n * 1000.0;
        state.counters["job_ms"] = jobTotal / n * 1000.0;
        state.counters["job_over_synthesis"] = jobTotal / synthesisTotal;
        state.counters["frames_per_job"] = static_cast<double>(frames) / n;
    }
    scene.DestroyAll();
    engine::Log::SetConsoleLevel(consoleLevel);
    qv::FilePaths::Reset();
    fs::remove_all(root);
}

void BM_SpeechJob3sLineAtProgramFrameRate(benchmark::State& state) { SpeechJobAtProgramFrameRate(state, kShortLine); }
BENCHMARK(BM_SpeechJob3sLineAtProgramFrameRate)->MinWarmUpTime(kWarmUpSeconds)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SpeechJob30sLineAtProgramFrameRate(benchmark::State& state) { SpeechJobAtProgramFrameRate(state, kLongLine); }
BENCHMARK(BM_SpeechJob30sLineAtProgramFrameRate)->MinWarmUpTime(kWarmUpSeconds)->Unit(benchmark::kMillisecond)->UseManualTime();

// The neutral voice effect on the line's float samples, as the job runs it (argument 0), beside
// an empty effect list (argument 1), which only converts the line to the output rate: libsox
// leaves neutral effects out of its chain by itself, so the two should take the same time.
void BM_VoiceEffectStepAlone(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("qv_effectbench_" + std::to_string(::getpid()));
    fs::create_directories(root);
    qv::FilePaths::SetTemporaryCachePath(root.string());
    const auto utterance = native::EspeakSpeech::Synthesize("en-us", kLine);
    if (!utterance) {
        state.SkipWithError("espeak-ng cannot speak");
        return;
    }
    const fs::path raw = root / "line.raw";
    {
        std::ofstream out(raw, std::ios::binary);
        for (const std::int16_t s : utterance->samples) {
            const float f = static_cast<float>(s) / 32767.0f * 0.7f;
            out.write(reinterpret_cast<const char*>(&f), sizeof f);
        }
    }
    auto effect = std::make_shared<qv::VoiceEffect>();
    if (state.range(0) == 1) effect->effects = std::vector<std::string>{};
    for (auto _ : state) {
        qv::MobileSoXPipeline pipeline;
        std::optional<std::string> output;
        pipeline.Initialize(raw.string(), effect, 1, utterance->sampleRate, qv::TTSSampleFormat::PCM32, root.string(),
                            [&](const std::optional<std::string>& path) { output = path; });
        pipeline.ApplyEffect();
        if (output) fs::remove(*output);
    }
    qv::FilePaths::Reset();
    fs::remove_all(root);
}
BENCHMARK(BM_VoiceEffectStepAlone)
    ->ArgName("rateOnly")
    ->Arg(0)
    ->Arg(1)
    ->MinWarmUpTime(kWarmUpSeconds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
