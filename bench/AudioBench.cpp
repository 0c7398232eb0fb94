// Mixing cost per block: 32 sources through the hand-pulled mixer.
#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int RATE = 48000;
// At 48000 frames per second a block is about 21.3 ms of sound.
constexpr int BLOCK = 1024;
constexpr int SOURCES = 32;

engine::AudioClipPtr NoiseClip(int frames, int channels, int frequency) {
    auto clip = engine::AudioClip::Create("bench", frames, channels, frequency, false);
    std::vector<float> data(static_cast<std::size_t>(frames) * channels);
    // A quiet sine rather than noise: 32 sources of 0.02 at volume 0.5 add up to at most 0.32,
    // well below full scale.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = 0.02f * std::sin(0.001f * static_cast<float>(i));
    clip->SetData(data, 0);
    return clip;
}

// range(0): pitch x 100 for every source; range(1): 1 for streamed clips.
void BM_Mix32Sources(benchmark::State& state) {
    const float pitch = static_cast<float>(state.range(0)) / 100.0f;
    const bool streamed = state.range(1) != 0;
    engine::AudioMixer::Start({RATE, BLOCK, 64, engine::AudioOutput::Manual});
    {
        // The inner block ends the scene and the clips before the mixer is shut down.
        engine::Scene scene;
        std::vector<engine::AudioClipPtr> clips;
        for (int i = 0; i < SOURCES; ++i) {
            // Mono and stereo sources alternate.
            const int channels = 1 + i % 2;
            if (streamed) {
                clips.push_back(engine::AudioClip::Create(
                    "stream", RATE * 60, channels, 44100, true,
                    [](float* data, int count) {
                        for (int k = 0; k < count; ++k) data[k] = 0.01f;
                    },
                    [](int) {}));
            } else {
                // Every third clip is at 44100 Hz, so even at pitch 1 some sources differ from the
                // mixer's rate; the streamed clips all do.
                clips.push_back(NoiseClip(RATE * 4, channels, i % 3 ? RATE : 44100));
            }
            auto* source = scene.CreateObject("source")->AddComponent<engine::AudioSource>();
            source->SetClip(clips.back());
            source->SetLoop(true);
            source->SetPitch(pitch);
            source->SetVolume(0.5f);
            source->Play();
        }
        // Room for two samples per frame.
        std::vector<float> out(static_cast<std::size_t>(BLOCK) * 2);
        for (auto _ : state) {
            engine::AudioMixer::Render(out.data(), BLOCK);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * BLOCK * SOURCES);
        // Seconds of sound rendered per second of run time: each iteration adds 1024 / 48000,
        // about 0.0213 s, and kIsRate divides the sum by the elapsed time. A value of 50 means
        // fifty times faster than playback.
        state.counters["realtime_x"] = benchmark::Counter(
            static_cast<double>(BLOCK) / RATE * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
    }
    engine::AudioMixer::Shutdown();
}
// Pitch 1 and 1.37, first with clips held in memory, then with streamed ones.
BENCHMARK(BM_Mix32Sources)->Args({100, 0})->Args({137, 0})->Args({100, 1})->Args({137, 1});

} // namespace
