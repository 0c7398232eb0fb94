#pragma once
// A voice whose lines are audio files on local storage, written into the temporary cache folder,
// with lip sync from the microphone device's analysis of each line after the voice effect.
#include "speech/TTSVoiceBase.h"

#include <string>

namespace qv {

class AnalysedFileVoice : public TTSVoiceBase {
public:
    bool Initialize() override { return true; }
    engine::Routine GenerateAnimationData(std::string filePath, TTSLinePtr line) override;
    void Destroy() override {}
    void DeleteFiles() override {}
    void Shutdown() override {}
    AnimationChannelListPtr GetAnimationData() const override { return lipsynchData_; }
    // The latest line's file, or empty.
    std::string GetSampleDataPath() const override;
    std::string GetSoxOutputPath() const override;
    bool Validate() override { return true; }

protected:
    AnalysedFileVoice(engine::Json voiceMeta, FileHandlePtr fileHandle, TTSEngineType engineType);

    // A new line: the latest line's file and channels are forgotten, and line starts empty.
    void BeginLine(const TTSLinePtr& line);
    // The line's audio, for the voice and for line.
    void SetLineAudio(const std::string& path, TTSSampleFormat format, int channels, int sampleRate,
                      const TTSLinePtr& line);

private:
    FileHandlePtr outputFile_;
    AnimationChannelListPtr lipsynchData_;
};

} // namespace qv
