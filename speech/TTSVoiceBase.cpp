/*
 * Gathers what voices share: identity fields read out of the JSON meta, defaults for the optional
 * hooks, and a disk cache holding one line's audio beside its meta. cacheFile writes an entry and
 * loadFromCache hands it back through a callback; both are static, use no voice object, and report
 * failure by a logged warning and false.
 */
#include "speech/TTSVoiceBase.h"

#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"
#include "content/VoiceEffect.h"

#include <filesystem>
#include <limits>
#include <system_error>

namespace qv {
namespace {

// A missing or null key gives an empty string, and a value that is not a string gives its JSON
// text, so an id stored as the number 7 becomes "7".
std::string MetaText(const engine::Json& meta, const char* key) {
    if (!meta.is_object()) return {};
    const auto it = meta.find(key);
    if (it == meta.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::uint32_t MetaChecksum(const engine::Json& meta) {
    if (!meta.is_object()) return 0;
    const auto it = meta.find("checksum");
    if (it == meta.end()) return 0;
    // The range is tested on the 64-bit value before narrowing, so 4294967296 yields 0 through the
    // fallback and not through a silent wrap.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(it->get<std::uint64_t>());
    }
    return 0;
}

} // namespace

TTSVoiceBase::TTSVoiceBase(engine::Json voiceMeta, FileHandlePtr fileHandle, TTSEngineType engineType)
    : fileHandle_(std::move(fileHandle)), voiceMeta_(std::move(voiceMeta)), engineType_(engineType) {
    // Reads the member, since the parameter of nearly the same name has been moved from by now.
    // These copies are taken once: SetVoiceMeta does not refresh them.
    gender_ = MetaText(voiceMeta_, "gender");
    language_ = MetaText(voiceMeta_, "language");
    name_ = MetaText(voiceMeta_, "name");
    id_ = MetaText(voiceMeta_, "id");
    checksum_ = MetaChecksum(voiceMeta_);
}

// The co_return is what makes this empty body a coroutine, so callers get a routine that simply
// ends.
engine::Routine TTSVoiceBase::GenerateAnimationData(std::string /*filePath*/, TTSLinePtr /*line*/) { co_return; }

std::shared_ptr<const VoiceEffect> TTSVoiceBase::CreateVoiceEffect(float pitch, float bass, float treble) const {
    return std::make_shared<const VoiceEffect>(pitch, bass, treble, 0.0f, std::nullopt, 0.0f);
}

bool TTSVoiceBase::FromCache(const std::string& /*path*/) const { return false; }

std::string TTSVoiceBase::GetSampleText() const {
    // Looked up on each call, so unlike the name or language it follows a later SetVoiceMeta.
    const std::string text = MetaText(voiceMeta_, "sampletext");
    return text.empty() ? "How do i sound?" : text;
}

bool TTSVoiceBase::loadFromCache(const std::string& cachedAudioFilePath, const std::string& cachedMetaFilePath,
                                 const CacheLoadedCallback& onLoaded) {
    NormalFileHandle metaFile(cachedMetaFilePath);
    const auto text = metaFile.GetText();
    const auto meta = text ? TTSVoiceMeta::FromJson(*text) : std::nullopt;
    if (!meta) {
        engine::Log::Warning("TTSVoiceBase: cached meta cannot be read: " + cachedMetaFilePath);
        return false;
    }
    if (onLoaded) onLoaded(std::make_shared<NormalFileHandle>(cachedAudioFilePath), *meta);
    return true;
}

bool TTSVoiceBase::cacheFile(const std::string& cacheDir, const std::string& outputFilePath,
                             const std::string& cachedAudioFilePath, const std::string& cachedMetaFilePath,
                             const TTSVoiceMeta& meta) {
    namespace fs = std::filesystem;
    if (cacheDir.empty()) {
        engine::Log::Warning("TTSVoiceBase: no cache folder given");
        return false;
    }
    try {
        if (fs::is_directory(cacheDir)) {
            for (const auto& entry : fs::directory_iterator(cacheDir)) {
                // Subfolders stay. A symlink is removed itself, not its target, even when it
                // points to a folder or to nothing.
                if (entry.is_regular_file() || entry.is_symlink()) fs::remove(entry.path());
            }
        } else {
            fs::create_directories(cacheDir);
        }
        NormalFileHandle output(outputFilePath);
        NormalFileHandle cachedAudio(cachedAudioFilePath);
        // The output must lie outside cacheDir: the clean-up above would already have deleted it,
        // and the store would end here.
        if (!output.Exists()) throw std::runtime_error("no output file " + outputFilePath);
        output.CopyFile(cachedAudio);
        // The meta comes after the audio, so an exception during the copy leaves no new meta for
        // loadFromCache to accept.
        NormalFileHandle cachedMeta(cachedMetaFilePath);
        auto stream = cachedMeta.GetFileStream(FileMode::Create);
        if (stream == nullptr) throw std::runtime_error("cannot create " + cachedMetaFilePath);
        stream->Write(meta.ToJson());
        stream->Close();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("TTSVoiceBase: storing the cache entry failed: ") + e.what());
        return false;
    }
}

} // namespace qv
