#pragma once
// A voice that always says its one recorded sample, whatever the text: a WAV recording and the
// matching ".lipsync" channels (30 values a second per channel) in the voice's folder.
#include "host/files/IFileHandle.h"
#include "content/ContentTypes.h"
#include "speech/TTSVoiceBase.h"

namespace qv {

class SampleTTS : public TTSVoiceBase {
public:
    // The recording is the meta's "voice" in the voice file's folder; the lip-sync file is
    // "lipsync.<gender>.<language>.<name in lower case>.lipsync" beside it. Names that are not plain
    // file names leave the handle empty (reported).
    SampleTTS(engine::Json voiceMeta, FileHandlePtr fileHandle, ContentLocation contentLocation,
              TTSEngineType engineType);

    // Reads the lip-sync file; false when it cannot be opened or is not a map of number arrays.
    bool Initialize() override;
    // Writes the recording as 32-bit floats to "<persistent data folder>/<guid>.raw"; completes in
    // its first step.
    engine::Routine GenerateTTS(std::string text, std::string cacheDir, TTSLinePtr line,
                                GenerateCallback onFinished) override;
    void Destroy() override {}
    void DeleteFiles() override {}
    void Shutdown() override {}
    AnimationChannelListPtr GetAnimationData() const override { return animationChannels_; }
    std::string GetSampleDataPath() const override { return sampleDataPath_; }
    std::string GetSoxOutputPath() const override;
    bool Validate() override { return true; }

    const FileHandlePtr& wavSampleFile() const { return wavSampleFile_; }
    const FileHandlePtr& lipsyncSampleFile() const { return lipsyncSampleFile_; }

private:
    FileHandlePtr wavSampleFile_;
    FileHandlePtr lipsyncSampleFile_;
    AnimationChannelListPtr animationChannels_ = std::make_shared<AnimationChannelList>();
    std::string sampleDataPath_;
};

} // namespace qv
