/*
 * Runs a voice effect's chain through the native library in one of three ways: over a finished
 * file, over a file still being written, or over samples in memory. Initialize comes first, as it
 * sets the input, format and effect the others read. A successful early begin leaves stream_ set,
 * and ApplyEffect ends a file stream while FinishInMemory ends one in memory. When a begin returns
 * false, ApplyEffect can still process the finished file. Each path calls the library's quit after
 * its init, even if init failed.
 */
#include "speech/MobileSoXPipeline.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "native/SoxWrapper.h"
#include "speech/LineAudio.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace qv {
namespace {

// Neighbouring spaces give empty words: "1  2" becomes "1", "" and "2". Empty text gives one empty
// word, never an empty list.
std::vector<std::string> SplitAtSpaces(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) return words;
        start = space + 1;
    }
}

// Null stands for an argument the effect does not have. The pointer belongs to the effect's string
// and is valid only while that string lives.
const char* ArgOrNull(const std::vector<std::string>& effect, std::size_t i) {
    return i < effect.size() ? effect[i].c_str() : nullptr;
}

} // namespace

// The values are matched to SoxCalls by position, so this order must follow the order of the
// fields there.
SoxCalls SoxCalls::Native() {
    return {&sox_wrapper_init,          &sox_wrapper_begin_effects_chain, &sox_wrapper_add_effect,
            &sox_wrapper_end_effects_chain, &sox_wrapper_quit,            &sox_wrapper_stream_begin,
            &sox_wrapper_stream_add_effect, &sox_wrapper_stream_run,      &sox_wrapper_stream_end,
            &sox_wrapper_stream_cancel,     &sox_wrapper_stream_begin_samples, &sox_wrapper_stream_write,
            &sox_wrapper_stream_complete};
}

MobileSoXPipeline::MobileSoXPipeline(SoxCalls calls) : calls_(std::move(calls)) {}

MobileSoXPipeline::~MobileSoXPipeline() { Destroy(); }

// Can be called repeatedly: the pointers are cleared as they are taken, so a second call finds
// nothing to stop. The output buffer is freed only after the cancel, because the stream was given
// its address.
void MobileSoXPipeline::Destroy() {
    // The line's thread hands the stream no more pieces before it goes.
    if (memoryInput_ != nullptr) std::exchange(memoryInput_, nullptr)->StopFollowing();
    if (stream_ == nullptr) return;
    calls_.streamCancel(std::exchange(stream_, nullptr));
    calls_.quit();
    memoryOutput_.reset();
}

// Takes only 32-bit input, with an effect set, no other stream open and the needed native calls
// present. On false no stream is kept and the pipeline's members are unchanged.
bool MobileSoXPipeline::BeginInMemory(const std::shared_ptr<LineAudio>& audio) {
    if (audio == nullptr || stream_ != nullptr || effect_ == nullptr || precision_ != 32 || !calls_.streamBeginSamples ||
        !calls_.streamWrite || !calls_.streamComplete || !calls_.streamAddEffect || !calls_.streamRun ||
        !calls_.streamEnd || !calls_.streamCancel) {
        return false;
    }
    if (calls_.init() != SOX_WRAPPER_OK) {
        calls_.quit();
        return false;
    }
    // Held on the heap so that its address, handed to the stream below, stays the same when
    // ownership moves to memoryOutput_.
    auto output = std::make_unique<std::vector<float>>();
    sox_wrapper_stream* stream = nullptr;
    if (calls_.streamBeginSamples(&stream, sampleRate_, channels_, OUTPUT_SAMPLE_RATE, output.get()) != SOX_WRAPPER_OK ||
        stream == nullptr) {
        calls_.quit();
        return false;
    }
    // The effects have to be added before streamRun starts the chain.
    AddEffects([&](const char* name, const char* a1, const char* a2, const char* a3, const char* a4) {
        return calls_.streamAddEffect(stream, name, a1, a2, a3, a4);
    });
    if (calls_.streamRun(stream) != SOX_WRAPPER_OK) {
        calls_.streamCancel(stream);
        calls_.quit();
        return false;
    }
    stream_ = stream;
    memoryOutput_ = std::move(output);
    memoryInput_ = audio;
    // The pieces reach the chain on the voice's thread; its end lets the chain finish there too.
    const SoxCalls& calls = calls_;
    // The callbacks hold the raw stream and a reference to this pipeline's calls_, so following
    // must stop before the stream is ended or cancelled and before the pipeline goes. Destroy and
    // FinishInMemory both keep that order.
    audio->Follow([&calls, stream](const float* samples, std::size_t count) { calls.streamWrite(stream, samples, count); },
                  [&calls, stream](bool) { calls.streamComplete(stream); });
    return true;
}

// Gives nullopt when no chain runs in memory; a stream on a file is recognised by its null
// memoryOutput_ and left alone.
std::optional<std::vector<float>> MobileSoXPipeline::FinishInMemory() {
    if (stream_ == nullptr || memoryOutput_ == nullptr) return std::nullopt;
    std::exchange(memoryInput_, nullptr)->StopFollowing();
    // The stream is ended before the buffer is taken, since the chain writes into it until then.
    const int rc = calls_.streamEnd(std::exchange(stream_, nullptr));
    calls_.quit();
    auto output = std::move(memoryOutput_);
    if (rc != SOX_WRAPPER_OK) {
        engine::Log::Warning("MobileSoXPipeline: the effect chain failed for a line in memory");
        return std::nullopt;
    }
    return std::move(*output);
}

std::string MobileSoXPipeline::NewOutputPath() const {
    const std::filesystem::path folder = FilePaths::TemporaryCachePath();
    std::error_code ec;
    // The error_code overload does not throw; if the folder cannot be made, the path is returned
    // all the same.
    std::filesystem::create_directories(folder, ec);
    return (folder / (engine::Guid::NewGuid().ToString() + ".wav")).string();
}

void MobileSoXPipeline::AddEffects(
    const std::function<int(const char*, const char*, const char*, const char*, const char*)>& add) {
    // A refused or failed effect costs only itself: it is logged with its arguments and the next
    // one is added.
    for (const auto& effect : EffectChain(*effect_)) {
        const int rc = add(effect[0].c_str(), ArgOrNull(effect, 1), ArgOrNull(effect, 2), ArgOrNull(effect, 3),
                           ArgOrNull(effect, 4));
        if (rc != SOX_WRAPPER_OK) {
            std::string text = "MobileSoXPipeline: effect skipped: " + effect[0];
            for (std::size_t i = 1; i < effect.size(); ++i) text += " " + effect[i];
            engine::Log::Warning(text + (rc == SOX_WRAPPER_REFUSED ? " (not allowed)" : " (failed)"));
        }
    }
}

// Same rules as BeginInMemory, but the library reads inputFile_ itself and writes to a path that
// is kept for ApplyEffect to hand on.
bool MobileSoXPipeline::BeginWhileInputGrows() {
    if (stream_ != nullptr || effect_ == nullptr || precision_ != 32 || !calls_.streamBegin || !calls_.streamAddEffect ||
        !calls_.streamRun || !calls_.streamEnd || !calls_.streamCancel) {
        return false;
    }
    if (calls_.init() != SOX_WRAPPER_OK) {
        calls_.quit();
        return false;
    }
    const std::string outputFile = NewOutputPath();
    sox_wrapper_stream* stream = nullptr;
    if (calls_.streamBegin(&stream, inputFile_.c_str(), outputFile.c_str(), sampleRate_, channels_, precision_,
                           OUTPUT_SAMPLE_RATE) != SOX_WRAPPER_OK ||
        stream == nullptr) {
        calls_.quit();
        return false;
    }
    AddEffects([&](const char* name, const char* a1, const char* a2, const char* a3, const char* a4) {
        return calls_.streamAddEffect(stream, name, a1, a2, a3, a4);
    });
    if (calls_.streamRun(stream) != SOX_WRAPPER_OK) {
        calls_.streamCancel(stream);
        calls_.quit();
        return false;
    }
    stream_ = stream;
    streamOutput_ = outputFile;
    return true;
}

void MobileSoXPipeline::Initialize(std::string inputFile, std::shared_ptr<const VoiceEffect> effect, int channels,
                                   int sampleRate, TTSSampleFormat sampleFormat, std::string /*soxOutputBasePath*/,
                                   CompleteCallback onComplete) {
    inputFile_ = std::move(inputFile);
    effect_ = std::move(effect);
    channels_ = channels;
    sampleRate_ = sampleRate;
    sampleFormat_ = sampleFormat;
    // Every format but PCM32 is treated as 16 bits, which also rules out both early begins.
    precision_ = sampleFormat == TTSSampleFormat::PCM32 ? 32 : 16;
    onComplete_ = std::move(onComplete);
}

// Plain decimals only, as the effect library accepts them: never an exponent.
std::string MobileSoXPipeline::FormatNumber(float value) {
    if (value == 0.0f || !std::isfinite(value)) return "0"; // also for -0
    char buffer[64];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    // Applies only below 1 in size, where dropping decimals costs little. For example -0.0000001
    // would become "-0.000000", then "-0." and "-0", and is returned as "0".
    if (r.ptr - buffer > SOX_WRAPPER_MAX_ARGUMENT_LENGTH && std::fabs(value) < 1.0f) {
        // Too tiny for the library's argument length: six decimals, trailing zeros dropped.
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        if (r.ec != std::errc()) return "0";
        char* end = r.ptr;
        while (end > buffer && end[-1] == '0') --end;
        if (end > buffer && end[-1] == '.') --end;
        const std::string text(buffer, end);
        return text == "-0" || text.empty() ? "0" : text;
    }
    return std::string(buffer, r.ptr);
}

// A list in effects replaces the single fields entirely. Otherwise the order is fixed, with any
// echo before the closing gain.
std::vector<std::vector<std::string>> MobileSoXPipeline::EffectChain(const VoiceEffect& effect) {
    std::vector<std::vector<std::string>> chain;
    if (effect.effects) {
        const auto& pairs = *effect.effects;
        // Entries go in twos, a name and its arguments: "reverb", "50 50" becomes {"reverb", "50",
        // "50"}. A last name without a partner is dropped.
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            std::vector<std::string> words = SplitAtSpaces(pairs[i + 1]);
            // The native call takes four arguments at most, so a longer entry is left out whole.
            if (words.size() > 4) continue;
            words.insert(words.begin(), pairs[i]);
            chain.push_back(std::move(words));
        }
        return chain;
    }
    chain.push_back({"pitch", FormatNumber(effect.pitch)});
    chain.push_back({"bass", FormatNumber(effect.bass)});
    chain.push_back({"treble", FormatNumber(effect.treble)});
    chain.push_back({"overdrive", FormatNumber(effect.overdrive)});
    if (effect.echo) {
        const std::vector<std::string> words = SplitAtSpaces(*effect.echo);
        // Five words make one effect, a name and four arguments. Twelve words give two effects,
        // and the last two words are ignored.
        for (std::size_t i = 0; i + 5 <= words.size(); i += 5) {
            chain.push_back({words.begin() + static_cast<std::ptrdiff_t>(i),
                             words.begin() + static_cast<std::ptrdiff_t>(i + 5)});
        }
    }
    chain.push_back({"gain", FormatNumber(effect.gain)});
    return chain;
}

void MobileSoXPipeline::ApplyEffect() {
    if (effect_ == nullptr) {
        if (onComplete_) onComplete_(std::nullopt);
        return;
    }
    if (stream_ != nullptr) {
        // The chain has followed the input so far; the input is complete now.
        if (calls_.streamEnd(std::exchange(stream_, nullptr)) != SOX_WRAPPER_OK) {
            engine::Log::Warning("MobileSoXPipeline: the effect chain failed for " + inputFile_);
        }
        calls_.quit();
        if (onComplete_) onComplete_(streamOutput_);
        return;
    }
    // A failed start is only logged; the chain is still tried, and quit and the callback follow as
    // usual.
    if (const int rc = calls_.init(); rc != SOX_WRAPPER_OK) {
        engine::Log::Warning("MobileSoXPipeline: the effect library did not start (" + std::to_string(rc) + ")");
    }

    const std::string outputFile = NewOutputPath();

    const int begun = calls_.beginChain(inputFile_.c_str(), outputFile.c_str(), sampleRate_, channels_, precision_,
                                        OUTPUT_SAMPLE_RATE);
    if (begun != SOX_WRAPPER_OK) {
        engine::Log::Warning("MobileSoXPipeline: cannot open " + inputFile_ + " (" + std::to_string(begun) + ")");
    } else {
        AddEffects(calls_.addEffect);
        if (const int rc = calls_.endChain(); rc != SOX_WRAPPER_OK) {
            engine::Log::Warning("MobileSoXPipeline: the effect chain failed for " + inputFile_);
        }
    }
    calls_.quit();
    // Runs even after a failure, so the receiver must check that the file exists.
    if (onComplete_) onComplete_(outputFile);
}

} // namespace qv
