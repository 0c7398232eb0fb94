#include "speech/CalyraAndroidTTS.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"
#include "native/CalyraEngine.h"
#include "native/EspeakSpeech.h"
#include "speech/EngineSampleConverter.h"
#include "speech/VoiceFolder.h"
#include "speech/PendingAnswer.h"
#include "speech/VoiceLipSync.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace qv {

static_assert(TTSVoiceBase::MAX_TEXT_BYTES == native::EspeakSpeech::MAX_TEXT_BYTES,
              "the dialogue warns of the limit the embedded engine keeps");
namespace {

namespace fs = std::filesystem;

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
        info[item.Key] = item.Value;
    }
    return info;
}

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
    EngineSampleConverter converter(enginePath, VOLUME_CALIBRATION);
    return converter.Finish();
}

engine::Routine CalyraAndroidTTS::GenerateTTS(std::string text, std::string /*cacheDir*/, TTSLinePtr line,
                                              GenerateCallback onFinished) {
    sampleDataPath_.clear();
    animationData_ = nullptr;
    if (line != nullptr) *line = TTSLine{};
    const auto finish = [&](TTSGenerateStatus status) {
        if (onFinished) onFinished(status);
    };

    std::error_code ec;
    fs::create_directories(FilePaths::TTSSampleDataPath(), ec);
    const std::string enginePath = (fs::path(FilePaths::TTSSampleDataPath()) / (engine::Guid::NewGuid().ToString() + ".raw")).string();
    SetSampleFormat(TTSSampleFormat::PCM32);

    std::erase_if(pendingChannels_, [](const auto& entry) { return entry.first.expired(); });
    calyra::ActivateVoice(g_engine, calyraVoiceID_);
    PendingAnswer<Answer> pending;
    auto deliver = pending.Deliverer();
    const auto channels = std::make_shared<PendingChannels>();
    auto deliverChannels = channels->Deliverer();
    // On the engine's thread: the conversion into phonemes and their hand-off; then, while the
    // main thread finishes the samples and the effect, the lip-sync channels from them.
    calyra::Speak(g_engine, text, enginePath, [deliver, deliverChannels](std::vector<calyra::Viseme> visemes) {
        Answer answer;
        answer.phonemes.reserve(visemes.size());
        for (const auto& v : visemes) answer.phonemes.push_back({v.Start, v.End, MapVisemeIndex(v.Phoneme)});
        const std::vector<PhonemeContainer> phonemes = answer.phonemes;
        deliver(std::move(answer));
        deliverChannels(VoiceLipSync::FromPhonemes(phonemes, 1.0f, 0.75f));
    });
    // Temporaries of a co_await expression are destroyed twice by this compiler: named locals only.
    PendingAnswer<Answer>::LateHandler removeLateFile = [enginePath](Answer&) {
        std::error_code removeError;
        fs::remove(enginePath, removeError);
    };
    // The engine's file grows while the line is spoken: most of it is converted while waiting, and
    // the line tells of the converted file as soon as it grows, so the voice effect can follow it.
    // The converter lives in this routine; ended early, it leaves no output behind.
    EngineSampleConverter converter(enginePath, VOLUME_CALIBRATION);
    std::function<void()> convertSoFar = [&converter, line, rate = TTSVoiceSamplerate()] {
        converter.Poll();
        if (line == nullptr || !line->growingSampleDataPath.empty() || converter.OutputPath().empty()) return;
        line->sampleRate = rate;
        line->channels = 1;
        line->sampleFormat = TTSSampleFormat::PCM32;
        line->growingSampleDataPath = converter.OutputPath();
    };
    engine::Routine wait = pending.Wait(VoiceCallbackTimeout::Seconds, std::move(removeLateFile), std::move(convertSoFar));
    co_await wait;
    if (line != nullptr) line->growingSampleDataPath.clear();
    if (!pending.Value()) {
        engine::Log::Error("CalyraAndroidTTS: the engine did not answer for voice " + calyraVoiceID_);
        fs::remove(enginePath, ec);
        finish(TTSGenerateStatus::Error);
        co_return;
    }

    const std::string converted = converter.Finish();
    if (converted.empty()) {
        finish(TTSGenerateStatus::Error);
        co_return;
    }
    sampleDataPath_ = converted;
    if (line != nullptr) {
        line->sampleDataPath = converted;
        line->sampleRate = TTSVoiceSamplerate();
        line->channels = 1;
        line->sampleFormat = TTSSampleFormat::PCM32;
        pendingChannels_.emplace_back(line, channels);
    }
    finish(TTSGenerateStatus::Success);
}

engine::Routine CalyraAndroidTTS::GenerateAnimationData(std::string /*filePath*/, TTSLinePtr line) {
    const auto entry = std::find_if(pendingChannels_.begin(), pendingChannels_.end(),
                                    [&line](const auto& e) { return !e.first.expired() && e.first.lock() == line; });
    if (line == nullptr || entry == pendingChannels_.end()) co_return;
    const std::shared_ptr<PendingChannels> pending = entry->second;
    pendingChannels_.erase(entry);
    // Temporaries of a co_await expression are destroyed twice by this compiler: named locals only.
    PendingChannels::LateHandler dropLate = [](AnimationChannelListPtr&) {};
    engine::Routine wait = pending->Wait(VoiceCallbackTimeout::Seconds, std::move(dropLate));
    co_await wait;
    if (!pending->Value()) {
        engine::Log::Error("CalyraAndroidTTS: no lip-sync channels came for voice " + calyraVoiceID_);
        co_return;
    }
    animationData_ = *pending->Value();
    line->animationData = animationData_;
}

void CalyraAndroidTTS::DeleteFiles() {
    if (FileHandle() != nullptr && !FileHandle()->Internal()) VoiceFolder::DeleteFolderOf(FileHandle()->InternalPath());
    LoadCalyraPlugin();
}

void CalyraAndroidTTS::Shutdown() { calyra::Shutdown(g_engine); }

} // namespace qv
