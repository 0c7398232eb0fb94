#include "staging/ImportedAudioFiles.h"

#include "host/IFileWrapper.h"

#include "engine/Guid.h"

namespace qv {

std::optional<std::string> ImportedAudioFiles::FileName(const engine::Json& guid, const char* extension) {
    if (!guid.is_string()) return std::nullopt;
    const std::string text = guid.get<std::string>();
    engine::Guid parsed;
    // Only the plain 36-character form, as the document writes it.
    if (text.size() != 36 || !engine::Guid::TryParse(text, parsed)) return std::nullopt;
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
        if (FileHandlePtr file = fileWrapper->FindFile(folder, *name); file && file->Exists()) file->Delete();
    }
}

} // namespace qv
