#pragma once
// A voice of the device's own speech service. The service writes each line to an audio file in
// the temporary cache folder; the lip-sync phonemes come from the microphone device's analysis of
// the line after the voice effect.
#include "speech/AnalysedFileVoice.h"
#include "speech/NativeTTSWrapper.h"

#include <memory>
#include <optional>

namespace qv {

class NativeTTS : public AnalysedFileVoice {
public:
    NativeTTS(engine::Json voiceMeta, FileHandlePtr fileHandle, std::shared_ptr<NativeTTSWrapper> ttsWrapper);

    engine::Routine GenerateTTS(std::string text, std::string cacheDir, TTSLinePtr line,
                                GenerateCallback onFinished) override;
    // The service's files are not kept: the job removes each after the voice effect.
    bool FromCache(const std::string& path) const override;

    const std::shared_ptr<NativeTTSWrapper>& ttsWrapper() const { return ttsWrapper_; }

private:
    struct Answer {
        bool success = false;
        std::string path;
        int sampleRate = 0;
        int audioFormat = 0;
        int channels = 0;
    };

    std::shared_ptr<NativeTTSWrapper> ttsWrapper_;
    std::optional<TTSGenerateStatus> status_;
};

} // namespace qv
