/*
 * Keeps what file-backed voices share: the handle of the latest line's audio file and the lip-sync
 * channels made from it. A line passes through BeginLine, SetLineAudio and GenerateAnimationData
 * in that order. They update both the voice's own fields and the TTSLine handed in; with a null
 * line only the voice is updated.
 */
#include "speech/AnalysedFileVoice.h"

#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"
#include "speech/VoiceLipSync.h"

#include <functional>

namespace qv {

AnalysedFileVoice::AnalysedFileVoice(engine::Json voiceMeta, FileHandlePtr fileHandle, TTSEngineType engineType)
    : TTSVoiceBase(std::move(voiceMeta), std::move(fileHandle), engineType) {}

std::string AnalysedFileVoice::GetSampleDataPath() const {
    return outputFile_ != nullptr ? outputFile_->FullName() : std::string();
}

std::string AnalysedFileVoice::GetSoxOutputPath() const { return FilePaths::TemporaryCachePath(); }

void AnalysedFileVoice::BeginLine(const TTSLinePtr& line) {
    outputFile_ = nullptr;
    lipsynchData_ = nullptr;
    if (line != nullptr) *line = TTSLine{};
}

void AnalysedFileVoice::SetLineAudio(const std::string& path, TTSSampleFormat format, int channels, int sampleRate,
                                     const TTSLinePtr& line) {
    outputFile_ = std::make_shared<NormalFileHandle>(path);
    SetSampleFormat(format);
    SetTTSVoiceChannels(channels);
    SetTTSVoiceSamplerate(sampleRate);
    if (line != nullptr) {
        line->sampleDataPath = path;
        line->sampleRate = sampleRate;
        line->channels = channels;
        line->sampleFormat = format;
    }
}

engine::Routine AnalysedFileVoice::GenerateAnimationData(std::string filePath, TTSLinePtr line) {
    // Cleared before the wait, so GetAnimationData gives null rather than the previous line's
    // channels while the analysis runs.
    lipsynchData_ = nullptr;
    AnimationChannelListPtr channels;
    // Capturing the local by reference works because it lives in this coroutine's frame, which
    // outlasts the co_await. If the callback is not called, both results end up null.
    std::function<void(AnimationChannelListPtr)> keep = [&channels](AnimationChannelListPtr c) { channels = std::move(c); };
    engine::Routine analysis = VoiceLipSync::FromMicrophone(std::move(filePath), std::move(keep));
    co_await analysis;
    lipsynchData_ = channels;
    if (line != nullptr) line->animationData = channels;
}

} // namespace qv
