/*
 * Asks the device's speech service for an audio file of a line and suspends until the answer or
 * the time-out. The answer travels through a PendingAnswer, so the service's thread never touches
 * the voice or the line. A usable file is handed to the line through SetLineAudio, and in every
 * case the status is set before the callback runs.
 */
#include "speech/NativeTTS.h"

#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "speech/PendingAnswer.h"

#include <filesystem>

namespace qv {

NativeTTS::NativeTTS(engine::Json voiceMeta, FileHandlePtr fileHandle, std::shared_ptr<NativeTTSWrapper> ttsWrapper)
    : AnalysedFileVoice(std::move(voiceMeta), std::move(fileHandle), TTSEngineType::NativeTTS),
      ttsWrapper_(std::move(ttsWrapper)) {}

bool NativeTTS::FromCache(const std::string& /*path*/) const { return false; }

engine::Routine NativeTTS::GenerateTTS(std::string text, std::string /*cacheDir*/, TTSLinePtr line,
                                       GenerateCallback onFinished) {
    BeginLine(line);
    status_.reset();

    if (ttsWrapper_ == nullptr) {
        status_ = TTSGenerateStatus::Error;
    } else {
        // The service's callback shares the answer's state, so an answer that comes after this
        // routine has ended still finds valid memory.
        PendingAnswer<Answer> pending;
        auto deliver = pending.Deliverer();
        ttsWrapper_->Speak(text, ID(), FilePaths::TemporaryCachePath(),
                           [deliver](bool success, const std::string& path, int sampleRate, int audioFormat, int channels) {
                               deliver(Answer{success, path, sampleRate, audioFormat, channels});
                           });
        // Temporaries of a co_await expression are destroyed twice by this compiler: named locals only.
        PendingAnswer<Answer>::LateHandler removeLateFile = [](Answer& late) {
            // The error code overload keeps a file that is already gone from throwing on the main
            // thread.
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
            SetLineAudio(answer->path, static_cast<TTSSampleFormat>(answer->audioFormat), answer->channels,
                         answer->sampleRate, line);
            status_ = TTSGenerateStatus::Success;
        }
    }
    if (onFinished) onFinished(*status_);
}

} // namespace qv
