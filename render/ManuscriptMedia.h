#pragma once
// The editor's microphone, audio-file, picture and preview work on the open manuscript: a line
// recorded with the microphone, an audio file imported for a line, a sound or a music cue, a
// picture chosen for a scene, and previews of catalogue sounds and voices. Each change of an
// instruction goes through an Update packet with "forceUpdate", as the page's own edits do.
//
// Files are named by the instruction's "GUID" (the plain GUID form only) in the manuscript's
// folder. An import is converted and checked in a file of its own and replaces the line's
// recording only when it is good; a picture replaces only the scene's own picture names.
#include "manuscript/IManuscriptMedia.h"

#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class AudioSource;
class Object;
} // namespace engine

namespace qv {

class InstructionBase;

class ManuscriptMedia : public IManuscriptMedia {
public:
    static constexpr const char* SampleRateMessage =
        "Could not import audio. The sample rate need to be 44100 Hz or lower.";
    static constexpr int MaxImportSampleRate = 44100;
    // Pictures larger than a scene reads are refused.
    static constexpr std::int64_t MaxPictureBytes = 64ll * 1024 * 1024;
    // Real time an edit packet, a load or the phoneme analysis may take before the task gives up.
    static constexpr double AnswerTimeoutSeconds = 120.0;
    // Real time an imported file's conversion may take before the import gives up on it.
    static inline double ConversionTimeoutSeconds = 120.0;
    // How long a recorded line may still play after the recording stopped.
    static constexpr double PlaybackEndSeconds = 5.0;

    // Turns an audio file into a 44100 Hz WAV; 0 or more is success. The render converter unless set.
    // It runs on a thread of its own.
    using Converter = std::function<int(const std::string& input, const std::string& output, bool mono)>;
    explicit ManuscriptMedia(Converter converter = {});
    ~ManuscriptMedia() override;

    void StartRecodingVoice(Manuscript& manuscript, std::int32_t index, bool useTextLength, bool calibrating,
                            ISubtitleDrawer* subtitleDrawer, StatusCallback onRecordingComplete) override;
    void StopRecordingVoice(Manuscript& manuscript, std::int32_t index) override;
    void SetUserTexture(Manuscript& manuscript, std::int32_t index, const std::string& path, const std::string& message,
                        StatusCallback onComplete) override;
    void ImportAudioFile(Manuscript& manuscript, std::int32_t index, const std::string& file,
                         ImportCallback onComplete) override;
    void PreviewSound(Manuscript& manuscript, const std::string& type, const std::string& id,
                      DoneCallback onComplete) override;
    engine::Routine PreviewTTSVoice(Manuscript& manuscript, std::string id, std::string text, std::string voiceEffect,
                                    float volume, DoneCallback onComplete) override;
    void StopPreviewSound(Manuscript& manuscript) override;

private:
    engine::Routine RecordVoice(engine::Ref<Manuscript> manuscript, std::int32_t index, bool calibrating,
                                engine::Ref<ISubtitleDrawer> subtitleDrawer, StatusCallback onRecordingComplete);
    engine::Routine ImportAudio(engine::Ref<Manuscript> manuscript, std::int32_t index, std::string file,
                                ImportCallback onComplete);
    engine::Routine ChooseUserTexture(engine::Ref<Manuscript> manuscript, std::int32_t index, std::string path,
                                      std::string message, StatusCallback onComplete);
    // Queues the changed entry as a forced update of the index and waits for it; false on failure.
    static engine::Routine UpdateInstruction(engine::Ref<Manuscript> manuscript, engine::Ref<InstructionBase> instruction,
                                             std::int32_t index, std::shared_ptr<engine::Json> entry, std::shared_ptr<bool> success);

    Converter converter;
    engine::Ref<engine::AudioSource> soundPreview;
    engine::Ref<engine::Object> ttsPreviewObject;
    engine::Ref<engine::AudioSource> ttsPreview;
    // Late callbacks of a catalogue look-up check it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace qv
