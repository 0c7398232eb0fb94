#pragma once
// What the music and sound instructions share: a WAV a user imported for the instruction, played
// instead of its catalogue content, with its volume and the default camera only.
//
// An imported file that cannot be loaded leaves the clip empty and is reported (`ImportError`).
#include "manuscript/InstructionBase.h"

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Json.h"
#include "engine/Ref.h"

#include <memory>
#include <string>

namespace engine {
class Object;
} // namespace engine

namespace qv {

class IFileWrapper;

class ImportedAudioInstruction : public InstructionBase {
public:
    CameraDataList GetDefaultCameraData(InstructionTrack* mainTrack) override;
    std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack* mainTrack) override;
    engine::Json GetDefaultCameraAction() override;
    float GetDefaultVolume() override { return defaultVolume; }
    void SetCameraTime(CameraActionBase* cameraAction) override;

    // Loads the GUID's WAV from the manuscript's folder; without one the instruction stays silent.
    void IntializeImportedAudio(InstructionTrack* mainTrack, IFileWrapper* fileWrapper);

    float Volume() const { return volume; }
    const engine::AudioClipPtr& ImportedAudio() const { return importedAudio; }
    engine::AudioSource* ImportedAudioSource() const { return importedAudioSource.Get(); }
    // The reason the imported file could not be loaded; empty when it could.
    const std::string& ImportError() const { return importError; }

protected:
    // `who` names the instruction in reports.
    explicit ImportedAudioInstruction(const char* who) : who_(who) {}

    // "GUID", "isRecorded", "playRecording" and a given "volume"; the recordings go with the
    // instruction unless it plays them.
    void ReadImportParameters(const engine::Json& parameters);
    bool PlaysImportedAudio() const { return isRecorded && playRecording; }
    // The imported audio's source, on a holder named by the GUID, and the file's load started.
    void InitializeImportedSource(InstructionTrack* mainTrack, IFileWrapper* fileWrapper, bool loop,
                                  engine::Ref<engine::Object>& holder);
    // Releases the clip and its holder; with destroyData also the files and the parameters that
    // name them.
    void DestroyImportedAudio(bool destroyData, IFileWrapper* fileWrapper, engine::Ref<engine::Object>& holder);
    // The content id of the token, appended when the catalogue lacks it.
    static void AddMissingContent(const engine::Json& content, engine::Json& missingContent);
    // Once a load ends, with or without the clip.
    virtual void OnImportedAudioRead(bool /*loaded*/) {}

    bool isRecorded = false;
    bool playRecording = false;
    engine::AudioClipPtr importedAudio;
    engine::Ref<engine::AudioSource> importedAudioSource;
    float volume = 0.4f;
    float defaultVolume = 0.4f;
    bool userOverrideVolume = false;
    std::string importError;

private:
    void ReadAudioFile(FileHandlePtr file);

    const char* who_;
};

} // namespace qv
