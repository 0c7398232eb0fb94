#pragma once
// A voice of the device's own speech service. The service writes each line to an audio file in
// the temporary cache folder; the lip-sync phonemes come from the microphone device's analysis of
// the line after the voice effect.
#include "speech/NativeTTSWrapper.h"
#include "speech/TTSVoiceBase.h"

#include <memory>
#include <optional>

namespace qv {

class NativeTTS : public TTSVoiceBase {
public:
    NativeTTS(engine::Json voiceMeta, FileHandlePtr fileHandle, std::shared_ptr<NativeTTSWrapper> ttsWrapper);

    bool Initialize() override { return true; }
    engine::Routine GenerateTTS(std::string text, std::string cacheDir, TTSLinePtr line,
                                GenerateCallback onFinished) override;
    engine::Routine GenerateAnimationData(std::string filePath, TTSLinePtr line) override;
    void Destroy() override {}
    void DeleteFiles() override {}
    void Shutdown() override {}
    AnimationChannelListPtr GetAnimationData() const override { return lipsynchData_; }
    // The latest line's file, or empty.
    std::string GetSampleDataPath() const override;
    std::string GetSoxOutputPath() const override;
    bool Validate() override { return true; }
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

    FileHandlePtr outputFile_;
    std::shared_ptr<NativeTTSWrapper> ttsWrapper_;
    AnimationChannelListPtr lipsynchData_;
    std::optional<TTSGenerateStatus> status_;
};

} // namespace qv
