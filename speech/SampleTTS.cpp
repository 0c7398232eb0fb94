/*
 * Plays back a prepared recording with prepared lip-sync channels instead of synthesizing text.
 * The constructor works out both file handles from the voice's metadata and folder, Initialize
 * reads the lip-sync JSON into animation channels, and GenerateTTS converts the WAV to a raw
 * sample file and fills the line. GenerateTTS does not load the channels itself, so Initialize has
 * to run first for the line to carry them.
 */
#include "speech/SampleTTS.h"

#include "animation/AnimationUtilities.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/JsonParse.h"
#include "host/files/FilePaths.h"
#include "host/files/InternalFileHandle.h"
#include "host/files/NormalFileHandle.h"
#include "speech/WavObject.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qv {
namespace {

constexpr const char* kJawChannel = "Mid_Head_Jnt_03";
constexpr std::size_t kKeyCapacity = 50;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char can give for non-ASCII bytes.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "voices/a/meta.json" gives "voices/a"; a path without a slash gives an empty folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The name can come from the voice's metadata, so it must pass the relative path check before it
// is joined to the folder. Returns null for a refused name, and both users of the handles test for
// that.
FileHandlePtr HandleIn(const std::string& folder, const std::string& name, ContentLocation location) {
    if (!IsSafeRelativePath(name, false)) {
        engine::Log::Warning("SampleTTS: refusing the file name \"" + name + "\"");
        return nullptr;
    }
    const std::string path = folder.empty() ? name : folder + "/" + name;
    if (location == ContentLocation::BuiltinPath) return std::make_shared<InternalFileHandle>(path);
    return std::make_shared<NormalFileHandle>(path);
}

} // namespace

SampleTTS::SampleTTS(engine::Json voiceMeta, FileHandlePtr fileHandle, ContentLocation contentLocation,
                     TTSEngineType engineType)
    : TTSVoiceBase(std::move(voiceMeta), std::move(fileHandle), engineType) {
    SetSampleFormat(TTSSampleFormat::PCM32);
    const std::string folder = FileHandle() != nullptr ? FolderOf(FileHandle()->InternalPath()) : std::string();
    const engine::Json& meta = this->voiceMeta();
    // For metadata that is not an object, the end iterator stands for "not found", so the next
    // line needs a single test.
    const auto voice = meta.is_object() ? meta.find("voice") : meta.end();
    const std::string recording = voice != meta.end() && voice->is_string() ? voice->get<std::string>() : "";
    wavSampleFile_ = HandleIn(folder, recording, contentLocation);
    // The file name is built from the metadata, with only the voice's name in lower case: gender
    // "f", language "en" and name "Ann" give "lipsync.f.en.ann.lipsync".
    lipsyncSampleFile_ = HandleIn(folder, "lipsync." + Gender() + "." + Language() + "." + Lower(Name()) + ".lipsync",
                                  contentLocation);
}

std::string SampleTTS::GetSoxOutputPath() const { return FilePaths::TemporaryCachePath(); }

bool SampleTTS::Initialize() {
    auto channels = std::make_shared<AnimationChannelList>();
    // The member and the local name the same list, so channels added below show up in the member
    // at once. Every failure must therefore leave an empty list behind, not a half-filled one.
    animationChannels_ = channels;
    const auto text = lipsyncSampleFile_ != nullptr ? lipsyncSampleFile_->GetText() : std::nullopt;
    if (!text) {
        engine::Log::Warning("SampleTTS: no lip-sync file for voice " + ID());
        return false;
    }
    // A file with nothing but white space or a UTF-8 byte order mark is accepted as a voice
    // without lip-sync channels. It has to be caught before the parser, whose result would have to
    // be an object.
    if (text->find_first_not_of(" \t\r\n\xEF\xBB\xBF") == std::string::npos) return true;
    const engine::Json doc = engine::ParseJson(*text, false);
    if (!doc.is_object()) {
        engine::Log::Warning("SampleTTS: the lip-sync file of voice " + ID() + " is not a JSON object");
        return false;
    }
    for (const auto& [name, values] : doc.items()) {
        // The whole array is checked before conversion, since get<float> throws on a value such as
        // a string. An empty array passes and gives a channel without keys.
        if (!values.is_array() ||
            !std::all_of(values.begin(), values.end(), [](const engine::Json& v) { return v.is_number(); })) {
            engine::Log::Warning("SampleTTS: lip-sync channel \"" + name + "\" of voice " + ID() +
                                 " is not an array of numbers");
            // Drops the channels already added from earlier entries, so a bad file gives no
            // partial animation.
            animationChannels_ = std::make_shared<AnimationChannelList>();
            return false;
        }
        // The jaw is a joint, not a morph, so each number becomes the z component of a rotation
        // key: 5 turns into (0, 0, 5). Other names become morph channels that take the number as
        // it is.
        if (name == kJawChannel) {
            auto keys = std::make_shared<RotationChannel::KeyList>();
            keys->reserve(std::max(kKeyCapacity, values.size()));
            for (const auto& v : values) keys->push_back(engine::Vector3(0.0f, 0.0f, v.get<float>()));
            channels->push_back(std::make_shared<RotationChannel>(name, keys, false, false, false, true,
                                                                  AnimationUtilities::FramesPerSecond));
        } else {
            auto keys = std::make_shared<MorphChannel::KeyList>();
            keys->reserve(std::max(kKeyCapacity, values.size()));
            for (const auto& v : values) keys->push_back(v.get<float>());
            channels->push_back(std::make_shared<MorphChannel>(name, keys, false, false, false, true,
                                                               AnimationUtilities::FramesPerSecond));
        }
    }
    return true;
}

engine::Routine SampleTTS::GenerateTTS(std::string /*text*/, std::string /*cacheDir*/, TTSLinePtr line,
                                       GenerateCallback onFinished) {
    // The old path and the line's contents are cleared before anything can fail, so a failed call
    // does not leave the previous result in place.
    sampleDataPath_.clear();
    if (line != nullptr) *line = TTSLine{};

    const auto finish = [&](TTSGenerateStatus status) {
        if (onFinished) onFinished(status);
    };
    WavObject wav(wavSampleFile_, WavFileMode::ReadWav);
    // The null test comes first, so ReadWav is not called without a file.
    if (wavSampleFile_ == nullptr || !wav.ReadWav()) {
        finish(TTSGenerateStatus::Error);
        co_return;
    }
    const WavFileData& data = *wav.FileData();
    // Rate and channel count come from the WAV itself, and the line below reports these same
    // values with the samples.
    SetTTSVoiceSamplerate(static_cast<int>(data.SAMPLE_RATE));
    SetTTSVoiceChannels(static_cast<int>(data.CHANNELS));

    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(FilePaths::PersistentDataPath(), ec);
    // A new GUID for each call keeps lines generated one after another from overwriting each
    // other's samples.
    const std::string path = (fs::path(FilePaths::PersistentDataPath()) / (engine::Guid::NewGuid().ToString() + ".raw")).string();
    NormalFileHandle raw(path);
    raw.Delete();
    try {
        auto stream = raw.GetFileStream(FileMode::Create);
        if (stream == nullptr) throw IOException("cannot create " + path);
        // Every sample takes four bytes, so 1000 samples make a file of 4000 bytes.
        std::vector<std::uint8_t> bytes(data.SAMPLES.size() * 4);
        for (std::size_t i = 0; i < data.SAMPLES.size(); ++i) {
            const auto v = std::bit_cast<std::uint32_t>(data.SAMPLES[i]);
            // Writes the lowest byte first whatever the machine's byte order: the bits 0x3F800000
            // become 00 00 80 3F. The raw file has no header, so the reader relies on the format,
            // rate and channels stored in the line.
            for (int b = 0; b < 4; ++b) bytes[i * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
        }
        stream->Write(bytes);
        stream->Close();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("SampleTTS: writing the samples failed: ") + e.what());
        // Removes a partly written file, which nothing would refer to after the error.
        raw.Delete();
        finish(TTSGenerateStatus::Error);
        co_return;
    }
    // Set only once the file is complete, so a failed call leaves the path empty.
    sampleDataPath_ = path;
    if (line != nullptr) {
        line->sampleDataPath = path;
        line->sampleRate = TTSVoiceSamplerate();
        line->channels = TTSVoiceChannels();
        line->sampleFormat = TTSSampleFormat::PCM32;
        line->animationData = animationChannels_;
    }
    // Comes last because the callback may read the line at once.
    finish(TTSGenerateStatus::Success);
}

} // namespace qv
