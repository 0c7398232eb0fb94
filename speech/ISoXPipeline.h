#pragma once
// Applies a voice effect to a voice's audio file and reports the path of the WAV it wrote (or
// null when there was nothing to apply).
#include "speech/TTSTypes.h"
#include "speech/VoiceEffect.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class ISoXPipeline {
public:
    using CompleteCallback = std::function<void(const std::optional<std::string>& outputPath)>;

    virtual ~ISoXPipeline() = default;
    virtual void Initialize(std::string inputFile, std::shared_ptr<const VoiceEffect> effect, int channels,
                            int sampleRate, TTSSampleFormat sampleFormat, std::string soxOutputBasePath,
                            CompleteCallback onComplete) = 0;
    virtual void ApplyEffect() = 0;
    virtual void Destroy() = 0;
};

} // namespace qv
