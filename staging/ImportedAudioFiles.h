#pragma once
// The files a music or sound instruction keeps for imported audio in its manuscript's folder:
// its "GUID" followed by ".wav" and ".phonemes". Only a text in GUID form names a file, so a
// document's "GUID" can never reach outside the folder.
#include "engine/Json.h"
#include "host/IFileHandle.h"

#include <optional>
#include <string>

namespace qv {

class IFileWrapper;

class ImportedAudioFiles {
public:
    // guid + extension when the token is a GUID text; none otherwise.
    static std::optional<std::string> FileName(const engine::Json& guid, const char* extension);
    // The imported WAV in the folder, or null (missing, or no GUID).
    static FileHandlePtr FindWav(IFileWrapper* fileWrapper, const std::string& folder, const engine::Json& guid);
    // Deletes the ".wav" and ".phonemes" of the GUID from the folder where they exist.
    static void Delete(IFileWrapper* fileWrapper, const std::string& folder, const engine::Json& guid);
};

} // namespace qv
