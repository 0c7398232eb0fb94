/*
 * Speaks lines through one engine shared by all voices of this class and passes the samples on in
 * memory. GenerateTTS starts the engine, whose callbacks fill a LineAudio and a SpokenChannels on
 * another thread, while the coroutine checks once a frame for the end. The finished channels wait
 * in pendingChannels_ until GenerateAnimationData is called with the same line. Initialize has to
 * come before speaking, because it sets the sample rate that is copied into lines.
 */
#include "speech/CalyraAndroidTTS.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"
#include "native/CalyraEngine.h"
#include "native/EspeakSpeech.h"
#include "speech/EngineSampleConverter.h"
#include "speech/VoiceFolder.h"
#include "speech/LineAudio.h"
#include "speech/VoiceCallbackTimeout.h"
#include "speech/VoiceLipSync.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace qv {

static_assert(TTSVoiceBase::MAX_TEXT_BYTES == native::EspeakSpeech::MAX_TEXT_BYTES,
              "the dialogue warns of the limit the embedded engine keeps");
namespace {

namespace fs = std::filesystem;

// Shared by the voices of this class, so Shutdown on one of them stops the engine for the others
// too. LoadCalyraPlugin sets both again, from the constructor and from DeleteFiles.
calyra::Engine* g_engine = nullptr;
bool g_engineLoaded = false;

void SetUpClass() {
    static std::once_flag once;
    std::call_once(once, [] { calyra::Init(); });
}

std::string FolderOf(const FileHandlePtr& file) {
    if (file == nullptr) return {};
    return fs::path(file->InternalPath()).parent_path().string();
}

// The icon name comes from the voice's metadata, so it must pass IsSafeRelativePath before it is
// joined to the folder. A missing or non-string icon counts as absent, and the error_code overload
// turns a file system error into false instead of an exception.
bool IconExists(const std::string& folder, const engine::Json& object) {
    const auto icon = object.is_object() ? object.find("icon") : object.end();
    if (icon == object.end() || !icon->is_string()) return false;
    const std::string name = icon->get<std::string>();
    if (!IsSafeRelativePath(name, false)) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(folder) / name, ec);
}

} // namespace

CalyraAndroidTTS::CalyraAndroidTTS(engine::Json voiceMeta, FileHandlePtr fileHandle, TTSEngineType engineType)
    : TTSVoiceBase(std::move(voiceMeta), std::move(fileHandle), engineType) {
    // An id such as "x.y.anna" gives "anna"; one that ends in a dot gives an empty name.
    const std::size_t dot = ID().find_last_of('.');
    calyraVoiceID_ = dot == std::string::npos ? std::string() : ID().substr(dot + 1);
    engine::Log::Info("this.calyraVoiceID : " + calyraVoiceID_);
    LoadCalyraPlugin();
}

bool CalyraAndroidTTS::IsEngineLoaded() { return g_engineLoaded; }

void CalyraAndroidTTS::LoadCalyraPlugin() {
    SetUpClass();
    // The engine is the same every time; making it again starts it after an earlier shutdown.
    g_engine = calyra::CreateEngine("quorvane");
    g_engineLoaded = g_engine != nullptr;
    std::vector<std::string> folders;
    // Takes the getter rather than its result, so that an exception from the getter is raised
    // inside the try and costs only that one folder.
    const auto add = [&](std::string (*getter)()) {
        try {
            folders.push_back(getter());
        } catch (const std::logic_error&) {
            // No save path yet: the local folders do not exist.
        }
    };
    add(&FilePaths::LocalVoicesPath);
    folders.push_back(FilePaths::BuiltinVoicesPath);
    add(&FilePaths::LocalBuiltInVoicesPath);
    engine::Log::Info("Voices paths...");
    for (const auto& path : calyra::GetVoicesList(g_engine, folders)) engine::Log::Info(path);
}

std::string CalyraAndroidTTS::MapVisemeIndex(int viseme) {
    static const std::array<const char*, 22> symbols = {"sil", "ae", "aa", "ao", "eh", "@@", "iy", "uw", "ow", "aw", "oy",
                                                        "ay",  "h",  "r",  "l",  "s",  "sh", "th", "f",  "d",  "k",  "p"};
    // Silence also stands in for codes outside the table: 21 gives "p", the last entry, while 22
    // gives "sil" instead of reading past the end.
    if (viseme < 1 || viseme > 21) return "sil";
    return symbols[static_cast<std::size_t>(viseme)];
}

int CalyraAndroidTTS::FrequencyToSampleRate(int code) {
    switch (code) {
    case 8: return 8000;
    case 11: return 11025;
    case 16: return 16000;
    case 22: return 22050;
    case 32: return 32000;
    default: return 44100;
    }
}

std::map<std::string, std::string> CalyraAndroidTTS::GetVoiceInfo(const std::string& voiceID) const {
    std::map<std::string, std::string> info;
    const auto items = calyra::GetVoiceInfo(g_engine, voiceID);
    engine::Log::Info("info length: " + std::to_string(items.size()));
    for (const auto& item : items) {
        engine::Log::Info(item.Key + " : " + item.Value);
        // If the engine reports a key twice, the later value wins.
        info[item.Key] = item.Value;
    }
    return info;
}

// Only an empty description gives -1. A "frequency" of "22" gives 22050, while a missing or
// unreadable one leaves the code at 0, which FrequencyToSampleRate turns into 44100.
int CalyraAndroidTTS::GetVoiceSampleRate(const std::string& voiceID) const {
    const auto info = GetVoiceInfo(voiceID);
    if (info.empty()) return -1;
    const auto frequency = info.find("frequency");
    int code = 0;
    if (frequency != info.end()) {
        try {
            code = std::stoi(frequency->second);
        } catch (const std::exception&) {
            code = 0;
        }
    }
    return FrequencyToSampleRate(code);
}

bool CalyraAndroidTTS::Initialize() {
    if (!Validate()) return false;
    const int rate = GetVoiceSampleRate(calyraVoiceID_);
    SetTTSVoiceChannels(GetVoiceChannelCount());
    if (rate == -1) return false;
    SetTTSVoiceSamplerate(rate);
    return true;
}

// Only voices that are not packed get the icon checks. A missing "variations" entry, or one that
// is not an array, is accepted; in an array a single variation without its icon rejects the whole
// voice.
bool CalyraAndroidTTS::Validate() {
    if (FileHandle() != nullptr && FileHandle()->Internal()) return true;
    const std::string folder = FolderOf(FileHandle());
    const engine::Json& meta = voiceMeta();
    if (!IconExists(folder, meta)) return false;
    const auto variations = meta.is_object() ? meta.find("variations") : meta.end();
    if (variations != meta.end() && variations->is_array()) {
        for (const auto& variation : *variations) {
            if (!IconExists(folder, variation)) return false;
        }
    }
    return true;
}

std::string CalyraAndroidTTS::GetSoxOutputPath() const { return FilePaths::TemporaryCachePath(); }

std::string CalyraAndroidTTS::ConvertEngineOutput(const std::string& enginePath) {
    // The engine's file is already complete here, so Finish does the whole conversion in one go
    // and Poll is not needed.
    EngineSampleConverter converter(enginePath, VOLUME_CALIBRATION);
    return converter.Finish();
}

// Filled on the engine's thread before it ends the line's audio, read on the main thread after.
struct CalyraAndroidTTS::SpokenChannels {
    std::mutex mutex;
    AnimationChannelListPtr channels;
};

engine::Routine CalyraAndroidTTS::GenerateTTS(std::string text, std::string /*cacheDir*/, TTSLinePtr line,
                                              GenerateCallback onFinished) {
    animationData_ = nullptr;
    if (line != nullptr) *line = TTSLine{};
    const auto finish = [&](TTSGenerateStatus status) {
        if (onFinished) onFinished(status);
    };
    SetSampleFormat(TTSSampleFormat::PCM32);
    // Drops the channels of lines that were released without being collected, so the list does not
    // grow with abandoned lines.
    std::erase_if(pendingChannels_, [](const auto& entry) { return entry.first.expired(); });

    // Both objects are shared with the engine's callbacks, which hold their own references. After
    // a timeout this coroutine returns, and a late callback still writes to live memory.
    const auto audio = std::make_shared<LineAudio>();
    const auto spoken = std::make_shared<SpokenChannels>();
    if (line != nullptr) {
        line->sampleRate = TTSVoiceSamplerate();
        line->channels = 1;
        line->sampleFormat = TTSSampleFormat::PCM32;
        // Attached before the engine starts, so a reader of the line can follow the samples while
        // they are still being spoken.
        line->audio = audio;
    }
    calyra::ActivateVoice(g_engine, calyraVoiceID_);
    // On the engine's thread: each piece as floats into the line; at the end the lip-sync channels,
    // then the end of the line, which is what the main thread waits for.
    calyra::SpeakToMemory(
        g_engine, text,
        [audio, floats = std::vector<float>()](const std::int16_t* samples, std::size_t count) mutable {
            // The buffer belongs to the callback and is kept from piece to piece, so memory is
            // allocated again only when a piece is larger than those before it.
            floats.resize(count);
            EngineSampleConverter::ToFloats(samples, count, VOLUME_CALIBRATION, floats.data());
            audio->Append(floats.data(), count);
        },
        [audio, spoken](bool ok, std::vector<calyra::Viseme> visemes) {
            if (ok) {
                std::vector<PhonemeContainer> phonemes;
                phonemes.reserve(visemes.size());
                for (const auto& v : visemes) phonemes.push_back({v.Start, v.End, MapVisemeIndex(v.Phoneme)});
                auto channels = VoiceLipSync::FromPhonemes(phonemes, 1.0f, 0.75f);
                std::lock_guard lock(spoken->mutex);
                spoken->channels = std::move(channels);
            }
            // Must stay after the channels are stored: once Ended is true the main thread goes on
            // and reads them, and an earlier end could leave the line without lip sync. A failed
            // line is ended as well, or the wait would run to its deadline.
            audio->End(ok);
        });
    // The limit covers the whole line, not the gap between two pieces, so a line still being
    // spoken at the deadline fails as well. The steady clock keeps it independent of changes to
    // the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(VoiceCallbackTimeout::Seconds);
    while (!audio->Ended()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            engine::Log::Error("CalyraAndroidTTS: the engine did not answer for voice " + calyraVoiceID_);
            // Takes the partial audio away from the line before the error is reported.
            if (line != nullptr) line->audio = nullptr;
            finish(TTSGenerateStatus::Error);
            co_return;
        }
        co_await engine::NextFrame{};
    }
    if (!audio->Spoken()) {
        if (line != nullptr) line->audio = nullptr;
        finish(TTSGenerateStatus::Error);
        co_return;
    }
    if (line != nullptr) {
        std::lock_guard lock(spoken->mutex);
        // Stored before success is reported, so a caller that asks for the animation data straight
        // from the callback finds the entry. The list holds the line weakly and does not keep it
        // alive.
        pendingChannels_.emplace_back(line, spoken->channels);
    }
    finish(TTSGenerateStatus::Success);
}

// Runs without suspending, since the channels were made during GenerateTTS. An entry can be
// collected once; a second call for the same line finds nothing and leaves the line and
// animationData_ unchanged.
engine::Routine CalyraAndroidTTS::GenerateAnimationData(std::string /*filePath*/, TTSLinePtr line) {
    const auto entry = std::find_if(pendingChannels_.begin(), pendingChannels_.end(),
                                    [&line](const auto& e) { return !e.first.expired() && e.first.lock() == line; });
    if (line == nullptr || entry == pendingChannels_.end()) co_return;
    animationData_ = entry->second;
    pendingChannels_.erase(entry);
    if (animationData_ == nullptr) {
        engine::Log::Error("CalyraAndroidTTS: no lip-sync channels came for voice " + calyraVoiceID_);
        co_return;
    }
    line->animationData = animationData_;
}

void CalyraAndroidTTS::DeleteFiles() {
    // A packed voice has no folder of its own to delete. The reload below runs in either case and
    // hands the engine the voice folders as they are after the deletion.
    if (FileHandle() != nullptr && !FileHandle()->Internal()) VoiceFolder::DeleteFolderOf(FileHandle()->InternalPath());
    LoadCalyraPlugin();
}

void CalyraAndroidTTS::Shutdown() { calyra::Shutdown(g_engine); }

} // namespace qv
