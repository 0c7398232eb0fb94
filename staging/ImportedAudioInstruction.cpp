/*
 * Gives an instruction its imported audio, from reading the parameters through loading the WAV to
 * destroying the clip, its object and its files. ReadImportParameters sets the GUID that names the
 * files, so it comes before InitializeImportedSource, which creates the source and starts the
 * load. The load ends in a callback that lowers the busy flag, stores the clip or the error and
 * reports through OnImportedAudioRead. The camera queries offer nothing but the default camera.
 */
#include "staging/ImportedAudioInstruction.h"

#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/ImportedAudioFiles.h"
#include "staging/ParameterText.h"

#include "host/startup/ContentServiceProvider.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv {

CameraDataList ImportedAudioInstruction::GetDefaultCameraData(InstructionTrack*) { return {}; }

std::shared_ptr<CameraOptions> ImportedAudioInstruction::GetCameraOptions(InstructionTrack*) {
    return std::make_shared<CameraOptions>(std::vector<CameraTypes>{CameraTypes::Default}, CameraOptions::LocationList{},
                                           static_cast<int>(CameraTypes::Default), "Default", "");
}

engine::Json ImportedAudioInstruction::GetDefaultCameraAction() { return nullptr; }

void ImportedAudioInstruction::SetCameraTime(CameraActionBase* cameraAction) {
    // An action that does not override the time clears an earlier one, just as null does.
    timeOverrideCamera = cameraAction && cameraAction->OverridesTime() ? cameraAction : nullptr;
}

void ImportedAudioInstruction::ReadImportParameters(const engine::Json& parameters) {
    // A missing GUID becomes a null token, for which FileName gives no name, so later lookups and
    // deletions touch no file.
    SetGuid(parameters.contains("GUID") ? parameters["GUID"] : engine::Json());
    isRecorded = ParameterText::Bool(parameters, "isRecorded");
    playRecording = ParameterText::Bool(parameters, "playRecording");
    const std::optional<float> given = ParameterText::Number(parameters, "volume");
    // When no number is given, volume keeps its earlier value and only the override flag is
    // cleared.
    userOverrideVolume = given.has_value();
    if (given) volume = *given;
    SetDestroyRecordings(!PlaysImportedAudio());
}

void ImportedAudioInstruction::InitializeImportedSource(InstructionTrack* mainTrack, IFileWrapper* fileWrapper, bool loop,
                                                        engine::Ref<engine::Object>& holder) {
    // The source has to exist before the load starts, because ReadAudioFile passes it on to
    // LoadOnto.
    importedAudioSource = ImportedAudioFiles::CreateSource(GetObject().GetScene(), Guid(), loop, holder);
    IntializeImportedAudio(mainTrack, fileWrapper);
}

void ImportedAudioInstruction::IntializeImportedAudio(InstructionTrack*, IFileWrapper* fileWrapper) {
    FileHandlePtr file = ImportedAudioFiles::FindWav(fileWrapper, manuscriptID, Guid());
    if (!file) {
        // This path neither raises the busy flag nor calls OnImportedAudioRead; importError and
        // the log are its only signs.
        importError = "no imported audio for " + ParameterText::Text(Guid());
        engine::Log::Warning(std::string(who_) + ": " + importError);
        return;
    }
    // Raised before the routine starts, since the routine's callback is what lowers it again.
    SetIsDoingAsynchronousWork(true);
    ReadAudioFile(std::move(file));
}

void ImportedAudioInstruction::ReadAudioFile(FileHandlePtr file) {
    // The earlier clip goes first, so after a failed reload importedAudio is null and
    // OnImportedAudioRead receives false.
    if (importedAudio) importedAudio->Destroy();
    importedAudio.reset();
    engine::Ref<ImportedAudioInstruction> self(this);
    StartRoutine(ImportedAudioFiles::LoadOnto(std::move(file), engine::Ref<engine::Component>(this), importedAudioSource, who_,
                                              [self](engine::AudioClipPtr clip, const std::string& error) {
        // Needs no null check: LoadOnto calls back only while its owner, this same instruction, is
        // still there.
        ImportedAudioInstruction* instruction = self.Get();
        instruction->presentationTimeMS = 0;
        instruction->SetIsDoingAsynchronousWork(false);
        instruction->importError = error;
        if (clip) {
            instruction->importedAudio = std::move(clip);
            instruction->defaultVolume = instruction->importedAudioSource.Get()->Volume();
        }
        instruction->OnImportedAudioRead(instruction->importedAudio != nullptr);
    }));
}

void ImportedAudioInstruction::DestroyImportedAudio(bool destroyData, IFileWrapper* fileWrapper, engine::Ref<engine::Object>& holder) {
    if (importedAudio) {
        importedAudio->Destroy();
        importedAudio.reset();
    }
    if (engine::Object* object = holder.Get()) GetScene().DestroyImmediate(object);
    if (destroyData) {
        // The flags are cleared together with the files, so the parameters do not go on claiming a
        // recording that was deleted. Without a parameter object the files are still deleted.
        if (JsonPtr parameters = Parameters(); parameters && parameters->is_object()) {
            (*parameters)["isRecorded"] = false;
            (*parameters)["playRecording"] = false;
        }
        ImportedAudioFiles::Delete(fileWrapper, manuscriptID, Guid());
    }
}

void ImportedAudioInstruction::AddMissingContent(const engine::Json& content, engine::Json& missingContent) {
    const std::string id = ParameterText::Id(content);
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    // Without a catalogue every non-empty id counts as missing. The list is not searched first, so
    // an id passed twice is added twice.
    if (!content.is_null() && !id.empty() && (!catalogue || !catalogue->ContainsContent(id)) && missingContent.is_array()) {
        missingContent.push_back(id);
    }
}

} // namespace qv
