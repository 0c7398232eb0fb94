/*
 * Maps a manuscript's audio GUID to files in a folder, and finds, deletes or loads them. FindWav
 * and Delete both build their names through FileName, so a token that fails its GUID check leads
 * to no file. CreateSource makes the object that plays the audio, and LoadOnto puts the loaded
 * clip on such a source or destroys the clip when it cannot be used.
 */
#include "staging/ImportedAudioFiles.h"

#include "staging/ParameterText.h"

#include "host/platform/CrashHelp.h"
#include "host/files/IFileWrapper.h"
#include "speech/WavClipLoader.h"

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include "engine/Guid.h"

namespace qv {

std::optional<std::string> ImportedAudioFiles::FileName(const engine::Json& guid, const char* extension) {
    if (!guid.is_string()) return std::nullopt;
    const std::string text = guid.get<std::string>();
    engine::Guid parsed;
    // Only the plain 36-character form, as the document writes it.
    if (text.size() != 36 || !engine::Guid::TryParse(text, parsed)) return std::nullopt;
    // The name is built from the text as given, not from the parsed value, so its letter case is
    // kept.
    return text + extension;
}

FileHandlePtr ImportedAudioFiles::FindWav(IFileWrapper* fileWrapper, const std::string& folder, const engine::Json& guid) {
    const std::optional<std::string> name = FileName(guid, ".wav");
    if (!fileWrapper || !name) return nullptr;
    FileHandlePtr file = fileWrapper->FindFile(folder, *name);
    return file && file->Exists() ? file : nullptr;
}

void ImportedAudioFiles::Delete(IFileWrapper* fileWrapper, const std::string& folder, const engine::Json& guid) {
    if (!fileWrapper) return;
    for (const char* extension : {".wav", ".phonemes"}) {
        const std::optional<std::string> name = FileName(guid, extension);
        if (!name) continue;
        // Each file is checked on its own, so a missing ".wav" does not keep the ".phonemes" from
        // being deleted.
        if (FileHandlePtr file = fileWrapper->FindFile(folder, *name); file && file->Exists()) file->Delete();
    }
}

engine::AudioSource* ImportedAudioFiles::CreateSource(engine::Scene& scene, const engine::Json& guid, bool loop,
                                                     engine::Ref<engine::Object>& holder) {
    engine::Object* object = scene.CreateObject(ParameterText::Text(guid));
    holder = object;
    auto* source = object->AddComponent<engine::AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetLoop(loop);
    return source;
}

engine::Routine ImportedAudioFiles::LoadOnto(FileHandlePtr file, engine::Ref<engine::Component> owner,
                                             engine::Ref<engine::AudioSource> source, std::string who, Loaded onDone) {
    return WavClipLoader::Load(file->FullName(), [owner, source, who = std::move(who), onDone = std::move(onDone)](
                                                     engine::AudioClipPtr clip, const std::string& error) {
        // With the owner gone onDone is not called, because a callback may use the owner
        // unchecked, as the one in ReadAudioFile does. The clip has been handed to nobody yet, so
        // it is destroyed here.
        if (!owner.Get()) {
            if (clip) clip->Destroy();
            return;
        }
        engine::AudioSource* target = source.Get();
        if (!clip || !target) {
            // The loader's own error comes first; the fixed text covers a clip that did load but
            // whose source has gone meanwhile.
            const std::string reason = error.empty() ? "the imported audio has no source to play on" : error;
            CrashHelp::Report(who, "the imported audio cannot be played: " + reason);
            if (clip) clip->Destroy();
            if (onDone) onDone(nullptr, reason);
            return;
        }
        // Set before onDone, so the callback already finds the clip on the source.
        target->SetClip(clip);
        if (onDone) onDone(std::move(clip), "");
    });
}

} // namespace qv
