/*
 * Picks a voice class by the meta's "engine" text, initialises the voice and wraps it in a record,
 * in one step without suspending. Unusable input is reported at once as a null record. Later
 * failures share one path at the end, where the content's location decides between deleting its
 * folder and reporting an invalid record.
 */
#include "speech/LoadVoiceCommand.h"

#include "content/VoiceContent.h"
#include "engine/Log.h"
#include "speech/CalyraAndroidTTS.h"
#include "speech/SampleTTS.h"
#include "speech/VoiceFolder.h"

namespace qv {

LoadVoiceCommand::LoadVoiceCommand(std::shared_ptr<ILoadHandler> loadHandler, std::shared_ptr<ICopyContentFile> copyHandler,
                                   std::shared_ptr<ContentFile> file, engine::Json meta, LoadPriority priority)
    : ContentLoadCommand(std::move(loadHandler), std::move(copyHandler), std::move(file), priority),
      voiceMeta(std::move(meta)) {}

engine::Routine LoadVoiceCommand::LoadContent() { return Run(this); }

engine::Routine LoadVoiceCommand::Run(LoadVoiceCommand* self) {
    self->IsActive = true;
    const std::shared_ptr<ContentFile>& file = self->FileHandle;
    const std::string id = file ? file->ID : std::string();
    // Nothing is deleted here; without a file the null record goes out under an empty id.
    if (!self->voiceMeta.is_object() || !file || !file->FileData || !file->FileData->Exists()) {
        self->Report(id, nullptr, ContentLoadType::Voice);
        co_return;
    }
    const auto engineKey = self->voiceMeta.find("engine");
    const std::string engineName = engineKey != self->voiceMeta.end() && engineKey->is_string() ? engineKey->get<std::string>() : "";
    // Stays null for an unknown or missing engine name, which then takes the same failure path as
    // a voice that did not start.
    std::shared_ptr<TTSVoiceBase> voice;
    if (engineName == "calyra") {
        voice = std::make_shared<CalyraAndroidTTS>(self->voiceMeta, file->FileData, TTSEngineType::Calyra);
    } else if (engineName == "sample") {
        voice = std::make_shared<SampleTTS>(self->voiceMeta, file->FileData, file->DiskLocation, TTSEngineType::Sample);
    }
    if (voice != nullptr) {
        if (voice->Initialize()) {
            // A meta the record cannot be built from makes the voice as unusable as a failed start.
            std::shared_ptr<VoiceContent> record;
            try {
                record = std::make_shared<VoiceContent>(voice, file->DiskLocation);
            } catch (const ContentRecordError& e) {
                engine::Log::Warning(std::string("LoadVoiceCommand: ") + e.what());
            }
            if (record != nullptr) {
                self->Report(id, std::move(record), ContentLoadType::Voice);
                co_return;
            }
        }
        // Reached both when Initialize fails and when the record throws, so a half-started voice
        // is shut down before its folder may be deleted below.
        voice->Destroy();
    }
    if (file->DiskLocation != ContentLocation::BuiltinPath) {
        VoiceFolder::DeleteFolderOf(file->FileData->InternalPath());
        co_return;
    }
    self->Report(id, std::make_shared<InvalidContent>(id, file->FileData, file->Checksum, ContentLocation::BuiltinPath),
                 ContentLoadType::Voice);
}

} // namespace qv
