#pragma once
// Applies a voice effect to a voice's audio file and reports the path of the WAV it wrote (or
// null when there was nothing to apply).
#include "speech/TTSTypes.h"
#include "content/VoiceEffect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class LineAudio;

// The contract between a pipeline and its caller (the speech job):
// - onComplete is called exactly once per ApplyEffect, on the main thread: either before
//   ApplyEffect returns (the native pipeline) or in a later frame (a pipeline that works
//   elsewhere, like one running a separate process, posts its report to the main thread).
// - The caller keeps the pipeline alive until it has reported, or gives up waiting and calls
//   Destroy: once Destroy has returned, onComplete is never called, and destroying the pipeline
//   object has the same effect.
// - onComplete may be called while ApplyEffect is still on the stack; the caller does not destroy
//   the pipeline from inside onComplete.
class ISoXPipeline {
public:
    using CompleteCallback = std::function<void(const std::optional<std::string>& outputPath)>;

    virtual ~ISoXPipeline() = default;
    virtual void Initialize(std::string inputFile, std::shared_ptr<const VoiceEffect> effect, int channels,
                            int sampleRate, TTSSampleFormat sampleFormat, std::string soxOutputBasePath,
                            CompleteCallback onComplete) = 0;
    virtual void ApplyEffect() = 0;
    virtual void Destroy() = 0;
    // After Initialize, for an input file that is still being appended to: starts the effect on
    // what is there and follows the file as it grows; ApplyEffect, called once the file is
    // complete, then finishes it and reports as usual. False when the pipeline cannot: nothing
    // has happened, and ApplyEffect does the whole work later. Destroy stops a started effect and
    // leaves no output.
    virtual bool BeginWhileInputGrows() { return false; }
    // After Initialize (without an input file), for a line spoken into memory: runs the effect on
    // its samples as they come, the output staying in memory; FinishInMemory then waits (bounded)
    // for the rest and answers the output's samples at the output rate, as a WAV reader reads the
    // output file (16-bit, / 32767), or nothing when the chain failed. Neither reports through onComplete. False when the pipeline cannot: nothing has
    // happened. Destroy stops it.
    virtual bool BeginInMemory(const std::shared_ptr<LineAudio>& /*audio*/) { return false; }
    virtual std::optional<std::vector<float>> FinishInMemory() { return std::nullopt; }
};

} // namespace qv
