#include "speech/NativeTTS.h"

#include "engine/Log.h"
#include "host/FilePaths.h"
#include "host/NormalFileHandle.h"
#include "speech/PendingAnswer.h"
#include "speech/VoiceLipSync.h"

#include <filesystem>
#include <functional>

namespace qv {

NativeTTS::NativeTTS(engine::Json voiceMeta, FileHandlePtr fileHandle, std::shared_ptr<NativeTTSWrapper> ttsWrapper)
    : TTSVoiceBase(std::move(voiceMeta), std::move(fileHandle), TTSEngineType::NativeTTS),
      ttsWrapper_(std::move(ttsWrapper)) {}

std::string NativeTTS::GetSampleDataPath() const { return outputFile_ != nullptr ? outputFile_->FullName() : std::string(); }

std::string NativeTTS::GetSoxOutputPath() const { return FilePaths::TemporaryCachePath(); }

bool NativeTTS::FromCache(const std::string& /*path*/) const { return false; }

engine::Routine NativeTTS::GenerateTTS(std::string text, std::string /*cacheDir*/, TTSLinePtr line,
                                       GenerateCallback onFinished) {
    outputFile_ = nullptr;
    lipsynchData_ = nullptr;
    status_.reset();
    if (line != nullptr) *line = TTSLine{};

    if (ttsWrapper_ == nullptr) {
        status_ = TTSGenerateStatus::Error;
    } else {
        PendingAnswer<Answer> pending;
        auto deliver = pending.Deliverer();
        ttsWrapper_->Speak(text, ID(), FilePaths::TemporaryCachePath(),
                           [deliver](bool success, const std::string& path, int sampleRate, int audioFormat, int channels) {
                               deliver(Answer{success, path, sampleRate, audioFormat, channels});
                           });
        // Temporaries of a co_await expression are destroyed twice by this compiler: named locals only.
        PendingAnswer<Answer>::LateHandler removeLateFile = [](Answer& late) {
            std::error_code ec;
            if (late.success && !late.path.empty()) std::filesystem::remove(late.path, ec);
        };
        engine::Routine wait = pending.Wait(VoiceCallbackTimeout::Seconds, std::move(removeLateFile));
        co_await wait;
        const auto& answer = pending.Value();
        if (!answer) {
            engine::Log::Error("NativeTTS: the device's speech service did not answer for voice " + ID());
            status_ = TTSGenerateStatus::Error;
        } else if (!answer->success || (answer->audioFormat != 1 && answer->audioFormat != 2)) {
            if (answer->success) {
                engine::Log::Warning("NativeTTS: unknown audio format " + std::to_string(answer->audioFormat));
                std::error_code ec;
                std::filesystem::remove(answer->path, ec);
            }
            status_ = TTSGenerateStatus::Error;
        } else {
            outputFile_ = std::make_shared<NormalFileHandle>(answer->path);
            SetSampleFormat(static_cast<TTSSampleFormat>(answer->audioFormat));
            SetTTSVoiceChannels(answer->channels);
            SetTTSVoiceSamplerate(answer->sampleRate);
            status_ = TTSGenerateStatus::Success;
            if (line != nullptr) {
                line->sampleDataPath = answer->path;
                line->sampleRate = answer->sampleRate;
                line->channels = answer->channels;
                line->sampleFormat = SampleFormat();
            }
        }
    }
    if (onFinished) onFinished(*status_);
}

engine::Routine NativeTTS::GenerateAnimationData(std::string filePath, TTSLinePtr line) {
    lipsynchData_ = nullptr;
    AnimationChannelListPtr channels;
    std::function<void(AnimationChannelListPtr)> keep = [&channels](AnimationChannelListPtr c) { channels = std::move(c); };
    engine::Routine analysis = VoiceLipSync::FromMicrophone(std::move(filePath), std::move(keep));
    co_await analysis;
    lipsynchData_ = channels;
    if (line != nullptr) line->animationData = channels;
}

} // namespace qv
