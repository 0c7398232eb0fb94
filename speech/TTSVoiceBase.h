#pragma once
// The abstract voice: one object per installed voice, driven line by line by the speech job.
//
// A line's results travel in a TTSLine that the caller makes and owns: the voice fills it during
// synthesis (and, for voices that analyse their audio, during GenerateAnimationData). So two jobs
// may use one voice at the same time without reading each other's output. The voice also answers
// for its latest line (GetSampleDataPath, GetAnimationData, the audio properties).
//
// Rules every voice keeps:
//   - GenerateTTS starts a new line: the previous line's output path and channels are forgotten
//     before anything else happens;
//   - a failed synthesis reports Error and leaves no file at the line's output path;
//   - a line's animation data are the channels made for that line, or null.
#include "animation/IAnimationChannel.h"
#include "content/IContentVoice.h"
#include "engine/Json.h"
#include "engine/Routine.h"
#include "host/files/IFileHandle.h"
#include "speech/TTSTypes.h"
#include "speech/TTSVoiceMeta.h"

#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class LineAudio;

using AnimationChannelListPtr = std::shared_ptr<AnimationChannelList>;

// What one synthesized line gave: the audio file and how its samples are laid out, and the
// lip-sync channels once they are known.
struct TTSLine {
    std::string sampleDataPath; // empty when there is no audio
    int sampleRate = 0;
    int channels = 0;
    TTSSampleFormat sampleFormat = TTSSampleFormat::PCM32;
    AnimationChannelListPtr animationData;
    // While synthesis runs, for a voice that writes its output as it speaks: the file the samples
    // are being appended to, laid out as above (rate, channels and format are set with it). Only
    // appended to; it becomes sampleDataPath when complete, or is removed on failure. Empty
    // otherwise and once synthesis has ended.
    std::string growingSampleDataPath;
    // For a voice that speaks into memory: the line's samples, laid out as above (set when synthesis
    // begins), instead of a file. Ended with the synthesis; null again when the synthesis failed.
    std::shared_ptr<LineAudio> audio;
};
using TTSLinePtr = std::shared_ptr<TTSLine>;

class TTSVoiceBase : public IContentVoice {
public:
    // The longest text, in bytes of UTF-8, any of the program's speech engines speaks; a longer
    // line is refused by the engine and would stay silent.
    static constexpr std::size_t MAX_TEXT_BYTES = 16384;

    using GenerateCallback = std::function<void(TTSGenerateStatus)>;
    using CacheLoadedCallback = std::function<void(FileHandlePtr audio, const TTSVoiceMeta& meta)>;

    TTSVoiceBase(engine::Json voiceMeta, FileHandlePtr fileHandle, TTSEngineType engineType);
    ~TTSVoiceBase() override = default;
    TTSVoiceBase(const TTSVoiceBase&) = delete;
    TTSVoiceBase& operator=(const TTSVoiceBase&) = delete;

    // False makes the load command destroy the voice.
    virtual bool Initialize() = 0;
    // Synthesizes one line into `line`; cacheDir is the line's cache folder or empty. Calls
    // onFinished (when set) as it ends.
    virtual engine::Routine GenerateTTS(std::string text, std::string cacheDir, TTSLinePtr line,
                                        GenerateCallback onFinished) = 0;
    // Lip-sync channels of the line from the effect output at filePath. Ends at once by default.
    virtual engine::Routine GenerateAnimationData(std::string filePath, TTSLinePtr line);
    void Destroy() override = 0;
    void DeleteFiles() override = 0;
    void Shutdown() override = 0;
    // The latest line's channels, or null.
    virtual AnimationChannelListPtr GetAnimationData() const = 0;
    // The latest line's audio; empty, or a path without a file, when there is none.
    virtual std::string GetSampleDataPath() const = 0;
    // Folder for the voice effect's output.
    virtual std::string GetSoxOutputPath() const = 0;
    virtual bool Validate() = 0;
    // Whether the audio at path must stay on storage after the effect step.
    virtual bool FromCache(const std::string& path) const;
    void DisableBackup() override {}

    // "sampletext" of the meta, else "How do i sound?".
    std::string GetSampleText() const;
    std::shared_ptr<const VoiceEffect> CreateVoiceEffect(float pitch, float bass, float treble) const override;
    void SetCertificate(FileHandlePtr certificate) { certificatePath_ = std::move(certificate); }

    // Reads the cached meta and hands over the cached audio. False (nothing called) when the meta
    // cannot be read or parsed: the caller treats the entry as a miss.
    static bool loadFromCache(const std::string& cachedAudioFilePath, const std::string& cachedMetaFilePath,
                              const CacheLoadedCallback& onLoaded);
    // Makes cacheDir hold exactly this entry: the files in it are deleted (the folder is created when
    // missing), the output is copied to the cached audio path and the meta written. False (logged)
    // when that fails or cacheDir is empty.
    static bool cacheFile(const std::string& cacheDir, const std::string& outputFilePath,
                          const std::string& cachedAudioFilePath, const std::string& cachedMetaFilePath,
                          const TTSVoiceMeta& meta);

    const FileHandlePtr& FileHandle() const override { return fileHandle_; }
    void SetFileHandle(FileHandlePtr handle) { fileHandle_ = std::move(handle); }
    std::uint32_t checksum() const override { return checksum_; }
    void SetChecksum(std::uint32_t value) { checksum_ = value; }
    const engine::Json& voiceMeta() const override { return voiceMeta_; }
    void SetVoiceMeta(engine::Json meta) { voiceMeta_ = std::move(meta); }
    const std::string& ID() const override { return id_; }
    void SetID(std::string id) { id_ = std::move(id); }
    const std::string& Gender() const override { return gender_; }
    void SetGender(std::string gender) { gender_ = std::move(gender); }
    const std::string& Language() const override { return language_; }
    void SetLanguage(std::string language) { language_ = std::move(language); }
    const std::string& Name() const override { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int TTSVoiceSamplerate() const { return sampleRate_; }
    void SetTTSVoiceSamplerate(int rate) { sampleRate_ = rate; }
    int TTSVoiceChannels() const { return channels_; }
    void SetTTSVoiceChannels(int channels) { channels_ = channels; }
    TTSSampleFormat SampleFormat() const { return sampleFormat_; }
    void SetSampleFormat(TTSSampleFormat format) { sampleFormat_ = format; }
    TTSEngineType EngineType() const { return engineType_; }
    void SetEngineType(TTSEngineType type) { engineType_ = type; }
    bool IsLoaded() const { return isLoaded_; }
    void SetIsLoaded(bool loaded) { isLoaded_ = loaded; }

private:
    FileHandlePtr fileHandle_;
    std::uint32_t checksum_ = 0;
    engine::Json voiceMeta_;
    std::string id_;
    std::string gender_;
    std::string language_;
    std::string name_;
    int sampleRate_ = 0;
    int channels_ = 0;
    TTSSampleFormat sampleFormat_ = TTSSampleFormat::PCM32;
    TTSEngineType engineType_;
    bool isLoaded_ = false;
    FileHandlePtr certificatePath_;
};

} // namespace qv
