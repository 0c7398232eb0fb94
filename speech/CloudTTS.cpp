/*
 * Produces a line's audio from the cache folder when it can, and otherwise by a download from the
 * speech service. GenerateTTS looks for a WAV and its JSON description under CacheKey; on a miss
 * it sends the request of the concrete voice, waits frame by frame and checks the answer before
 * describing it to the line. Create and ListVoices choose the provider, and only Merla has an
 * implementation.
 */
#include "speech/CloudTTS.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "host/helpers/HashCodeHelp.h"
#include "host/files/NormalFileHandle.h"
#include "speech/MerlaTTS.h"
#include "speech/WavObject.h"

#include <filesystem>

namespace qv {
namespace {

namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string AbsText(std::int32_t value) {
    // The most negative value has no positive twin and keeps its sign.
    const std::int64_t wide = value;
    // Widened to 64 bits so that the negation cannot overflow: -7 gives "7", while -2147483648
    // keeps its minus sign in the file name.
    const std::int64_t magnitude = wide < 0 && wide != INT32_MIN ? -wide : wide;
    return std::to_string(magnitude);
}

} // namespace

CloudTTS::CloudTTS(engine::Json voiceMeta, FileHandlePtr fileHandle)
    : AnalysedFileVoice(std::move(voiceMeta), std::move(fileHandle), TTSEngineType::CloudTTS) {}

std::shared_ptr<CloudTTS> CloudTTS::Create(CloudTTSProvider provider, engine::Json voiceMeta, FileHandlePtr fileHandle) {
    if (provider != CloudTTSProvider::Merla) return nullptr;
    return std::make_shared<MerlaTTS>(std::move(voiceMeta), std::move(fileHandle));
}

std::optional<engine::Routine> CloudTTS::ListVoices(CloudTTSProvider provider, VoiceListCallback callback) {
    if (provider != CloudTTSProvider::Merla) return std::nullopt;
    return MerlaTTS::GetVoiceList(std::move(callback));
}

std::string CloudTTS::CacheKey(const std::string& text, const std::string& voiceId) {
    // The sign is dropped, so hashes 12 and -12 give the same part of the key. Neither the sample
    // rate nor the format enters the key.
    return AbsText(HashCodeHelp::GetDeterministicHashCode(text)) + "_" + AbsText(HashCodeHelp::GetDeterministicHashCode(voiceId));
}

bool CloudTTS::FromCache(const std::string& path) const { return !cachedAudioPath_.empty() && path == cachedAudioPath_; }

engine::Routine CloudTTS::GenerateTTS(std::string text, std::string cacheDir, TTSLinePtr line, GenerateCallback onFinished) {
    BeginLine(line);
    // Set again only on a cache hit, so FromCache is false for a line that was just downloaded,
    // even after its copy has been put into the cache folder.
    cachedAudioPath_.clear();
    const auto finish = [&](TTSGenerateStatus status) {
        if (onFinished) onFinished(status);
    };
    const auto describe = [&](const std::string& path, const TTSVoiceMeta& meta) {
        SetLineAudio(path, static_cast<TTSSampleFormat>(meta.audioFormat), meta.channels, meta.sampleRate, line);
    };

    const std::string key = CacheKey(text, ID());
    std::string cachedAudio;
    std::string cachedMeta;
    if (!cacheDir.empty()) {
        cachedAudio = (fs::path(cacheDir) / (key + ".wav")).string();
        cachedMeta = (fs::path(cacheDir) / (key + ".json")).string();
        // Both files are needed, because the sample format, channels and rate come from the JSON
        // and not from the WAV.
        if (FileExists(cachedAudio) && FileExists(cachedMeta)) {
            bool hit = false;
            loadFromCache(cachedAudio, cachedMeta, [&](FileHandlePtr, const TTSVoiceMeta& meta) {
                // The flag is read right after loadFromCache returns. If the callback has not run
                // by then, the entry counts as a miss and the line is downloaded.
                hit = true;
                cachedAudioPath_ = cachedAudio;
                describe(cachedAudio, meta);
            });
            if (hit) {
                finish(TTSGenerateStatus::Success);
                co_return;
            }
        }
    }

    auto request = GetApiRequest(text, RequestOptions{"wav", "22000"});
    if (request == nullptr) {
        engine::Log::Warning("CloudTTS: the speech service is not configured");
        finish(TTSGenerateStatus::Error);
        co_return;
    }
    std::error_code ec;
    fs::create_directories(FilePaths::TemporaryCachePath(), ec);
    // A fresh name for each download keeps one line from overwriting the file of another that is
    // still in use.
    const std::string download = (fs::path(FilePaths::TemporaryCachePath()) / (engine::Guid::NewGuid().ToString() + ".wav")).string();
    // The target has to be known before Send, since the answer is written straight to this file.
    request->SetDownloadFile(download);
    request->Send();
    while (!request->IsDone()) co_await engine::NextFrame{};

    if (!request->Succeeded()) {
        engine::Log::Warning("CloudTTS: " + request->Error());
        fs::remove(download, ec); // an error answer is never kept
        finish(TTSGenerateStatus::Error);
        co_return;
    }
    // The answer must be 16-bit PCM audio; anything else (an error page sent as success, a cut
    // transfer) is an error, not a line.
    WavObject wav(std::make_shared<NormalFileHandle>(download), WavFileMode::ReadWav);
    // ReadWav comes first because the other conditions look at the fields it fills. A WAV with a
    // valid header but no samples is refused too.
    if (!wav.ReadWav() || wav.FileData()->BITS_PER_SAMPLE != 16 || wav.FileData()->CHANNELS == 0 ||
        wav.FileData()->SAMPLE_RATE == 0 || wav.FileData()->SAMPLES.empty()) {
        engine::Log::Warning("CloudTTS: the speech service's answer is not 16-bit WAV audio");
        fs::remove(download, ec);
        finish(TTSGenerateStatus::Error);
        co_return;
    }
    const TTSVoiceMeta downloadMeta{static_cast<int>(TTSSampleFormat::PCM16), static_cast<int>(wav.FileData()->CHANNELS),
                                    static_cast<int>(wav.FileData()->SAMPLE_RATE)};
    // The line uses the download itself; the copy in the cache folder serves later calls with the
    // same text and voice.
    describe(download, downloadMeta);
    if (!cacheDir.empty()) cacheFile(cacheDir, download, cachedAudio, cachedMeta, downloadMeta);
    finish(TTSGenerateStatus::Success);
}

} // namespace qv
