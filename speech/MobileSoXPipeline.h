#pragma once
// The voice effect through the native "soxwrapper": the whole chain runs inside ApplyEffect, on
// the calling thread, and writes a 44100 Hz WAV named by a fresh GUID in the temporary cache folder
// (or, begun while the input grows, runs beside the voice and ends inside ApplyEffect).
//
// The native calls can be replaced (tests record them). The library refuses effects that are not
// voice effects and arguments that are not plain numbers; the pipeline logs each refusal and goes
// on with the rest of the chain. onComplete always gets the output path: whether a file is there
// is what tells success.
#include "speech/ISoXPipeline.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sox_wrapper_stream;

namespace qv {

struct SoxCalls {
    std::function<int()> init;
    std::function<int(const char* in, const char* out, int rate, int channels, int precision, int destRate)> beginChain;
    std::function<int(const char* effect, const char* a1, const char* a2, const char* a3, const char* a4)> addEffect;
    std::function<int()> endChain;
    std::function<int()> quit;
    // The stream calls, for an input still being written; a pipeline without them never streams.
    std::function<int(sox_wrapper_stream** stream, const char* in, const char* out, int rate, int channels,
                      int precision, int destRate)>
        streamBegin;
    std::function<int(sox_wrapper_stream* stream, const char* effect, const char* a1, const char* a2, const char* a3,
                      const char* a4)>
        streamAddEffect;
    std::function<int(sox_wrapper_stream* stream)> streamRun;
    std::function<int(sox_wrapper_stream* stream)> streamEnd;
    std::function<void(sox_wrapper_stream* stream)> streamCancel;
    // The stream calls of a chain kept in memory; a pipeline without them never runs in memory.
    std::function<int(sox_wrapper_stream** stream, int rate, int channels, int destRate,
                      std::vector<float>* output)>
        streamBeginSamples;
    std::function<int(sox_wrapper_stream* stream, const float* samples, std::size_t count)> streamWrite;
    std::function<int(sox_wrapper_stream* stream)> streamComplete;

    // The native library's entry points.
    static SoxCalls Native();
};

class MobileSoXPipeline : public ISoXPipeline {
public:
    static constexpr int OUTPUT_SAMPLE_RATE = 44100;

    explicit MobileSoXPipeline(SoxCalls calls = SoxCalls::Native());
    ~MobileSoXPipeline() override;
    MobileSoXPipeline(const MobileSoXPipeline&) = delete;
    MobileSoXPipeline& operator=(const MobileSoXPipeline&) = delete;

    // soxOutputBasePath is not used: the output always goes to the temporary cache folder.
    void Initialize(std::string inputFile, std::shared_ptr<const VoiceEffect> effect, int channels, int sampleRate,
                    TTSSampleFormat sampleFormat, std::string soxOutputBasePath, CompleteCallback onComplete) override;
    void ApplyEffect() override;
    // Stops a chain begun on a growing input; its output goes.
    void Destroy() override;
    // Raw float input (PCM32) only: the library's stream follows the file on a thread of its own,
    // so the chain runs while the voice still speaks; the output is the same to the byte.
    bool BeginWhileInputGrows() override;
    // The library's stream follows the line's pieces on a thread of its own; the output is the
    // same, sample for sample, as the WAV file the chain writes otherwise.
    bool BeginInMemory(const std::shared_ptr<LineAudio>& audio) override;
    std::optional<std::vector<float>> FinishInMemory() override;

    int Precision() const { return precision_; }

    // The effects of a voice effect in chain order, each a name and one to four arguments.
    static std::vector<std::vector<std::string>> EffectChain(const VoiceEffect& effect);
    // Shortest plain decimal text (no exponent), as the effect library accepts it: 0, 1.5, -300,
    // 0.0001. Values too tiny for the library's argument length keep six decimals.
    static std::string FormatNumber(float value);

private:
    std::string NewOutputPath() const;
    // Adds the effect's chain through `add`, logging what the library refuses.
    void AddEffects(const std::function<int(const char*, const char*, const char*, const char*, const char*)>& add);

    SoxCalls calls_;
    std::string inputFile_;
    std::shared_ptr<const VoiceEffect> effect_;
    int channels_ = 0;
    int sampleRate_ = 0;
    TTSSampleFormat sampleFormat_ = TTSSampleFormat::PCM16;
    int precision_ = 16;
    CompleteCallback onComplete_;
    sox_wrapper_stream* stream_ = nullptr; // a chain following the growing input
    std::string streamOutput_;
    std::shared_ptr<LineAudio> memoryInput_; // followed by stream_, when it runs in memory
    std::unique_ptr<std::vector<float>> memoryOutput_;
};

} // namespace qv
