// A spoken line with the embedded engine: the whole speech job (synthesis, sample conversion,
// voice effect, clip loading and lip sync) beside espeak-ng's synthesis of the same line alone,
// and beside the voice effect step alone on that line's samples.
//
// espeak-ng's first lines in a process are slower (its data still being read in, the processor
// not yet at speed), so every case warms up the same way before it is timed. The job's time is
// held against espeak-ng's from the same run; --benchmark_enable_random_interleaving=true with
// repetitions spreads a machine's changing load over both alike.
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"
#include "native/EspeakSpeech.h"
#include "speech/CalyraAndroidTTS.h"
#include "speech/MobileSoXPipeline.h"
#include "speech/TTSObject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double kWarmUpSeconds = 0.5;

// About four seconds of speech.
constexpr const char* kLine = "The little boat drifted slowly across the quiet lake as the evening light faded.";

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

void BM_SpeechJobEmbeddedEngine(benchmark::State& state) {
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
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    auto* tts = scene.CreateObject("speaker")->AddComponent<qv::TTSObject>();
    const auto effect = std::make_shared<qv::VoiceEffect>();
    double seconds = 0.0;
    for (auto _ : state) {
        bool done = false;
        tts->TriggerSpeakRequest(voice, effect, kLine,
                                 [&](qv::InstructionTrack*, qv::AnimationChannelListPtr, engine::AudioClipPtr clip,
                                     const std::string&) {
                                     done = true;
                                     seconds = clip != nullptr ? clip->Length() : 0.0;
                                 },
                                 nullptr, "");
        while (!done) stepper.Step(1);
        if (seconds == 0.0) {
            state.SkipWithError("the job gave no clip");
            break;
        }
    }
    state.counters["audio_s"] = seconds;
    scene.DestroyAll();
    qv::FilePaths::Reset();
    fs::remove_all(root);
}
BENCHMARK(BM_SpeechJobEmbeddedEngine)->MinWarmUpTime(kWarmUpSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();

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
