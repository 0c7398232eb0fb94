// Lip-sync conversion speed: keys appended per second of processing, and seconds of speech
// converted per second, for a live-recording window (0.4 s) up to a long line: the cost per
// second of speech stays flat as lines get longer.
#include "animation/AnimationUtilities.h"
#include "contentfile/PhonemeContainer.h"
#include "speech/LipSyncData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A phone every 80 ms, cycling through synthesizer symbols, silences and an unknown one.
std::vector<qv::PhonemeContainer> Speech(int milliseconds) {
    static const char* const symbols[] = {"_", "h", "@", "l", "oo", "w", "@@1", "d", "ei1", "m", "s", "i", "k", "aa",
                                          "n", "t", "uu", "f", "zh", "?", "au", "r", "p", "sil"};
    std::vector<qv::PhonemeContainer> phonemes;
    std::size_t next = 0;
    for (int start = 0; start < milliseconds; start += 80) {
        const int end = std::min(start + 80, milliseconds);
        phonemes.push_back({static_cast<float>(start) / 1000.0f, static_cast<float>(end) / 1000.0f,
                            symbols[next++ % std::size(symbols)]});
    }
    return phonemes;
}

void BM_LipSyncConversion(benchmark::State& state) {
    const std::vector<qv::PhonemeContainer> phonemes = Speech(static_cast<int>(state.range(0)));
    qv::LipSyncData model;
    std::int64_t keys = 0;
    for (auto _ : state) {
        const qv::AnimationChannelList channels = qv::AnimationUtilities::CreateLipsynchChannels(false);
        for (const auto& channel : channels) model.SetLipSyncChannel(channel->GetChannelName(), channel, 1.0f);
        model.StreamedTextToSpeech(phonemes, 0.0f);
        for (const auto& channel : channels) keys += channel->GetLength();
        benchmark::DoNotOptimize(channels.data());
    }
    state.counters["keys_per_s"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
    state.counters["speech_s_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LipSyncConversion)->ArgName("ms")->Arg(400)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(256000);

} // namespace
