/*
 * Answers a package import's question whether a character file is already held, and passes new
 * ones to the character library. Both methods find the library through the creator object service
 * and need its file wrapper, so until the library has a store the question is answered false and
 * an import is only logged.
 */
#include "app/PackageCharacterImport.h"

#include "characters/library/CharacterObjectManager.h"
#include "content/ContentManager.h"
#include "engine/Log.h"
#include "host/files/IFileWrapper.h"
#include "host/startup/CharacterCreatorService.h"

#include <exception>

namespace qv {

namespace {

// The library asked at each use: the creator controller may have taken it over.
CharacterObjectManager* Library() { return dynamic_cast<CharacterObjectManager*>(CharacterCreatorService::CreatorObjectService()); }

} // namespace

bool PackageCharacterImport::HasCharacterFile(const std::string& fileName) {
    CharacterObjectManager* library = Library();
    IFileWrapper* store = library ? library->FileWrapper() : nullptr;
    if (!store) return false;
    // A handle alone is not a yes: it must also report that its file exists.
    FileHandlePtr held = store->CreateFile(fileName);
    return held && held->Exists();
}

void PackageCharacterImport::AddCharacterFileExternal(const FileHandlePtr& file, const FileHandlePtr& thumbnail) {
    CharacterObjectManager* library = Library();
    if (!library || !library->FileWrapper()) {
        engine::Log::Error("No character library: the package's character " + (file ? file->Name() : std::string()) + " is left out");
        return;
    }
    // A std::exception from the library ends here as a log line, so the caller gets no sign of
    // failure.
    try {
        library->AddCharacterFileExternal(ContentManager::Instance(), file, thumbnail);
    } catch (const std::exception& e) {
        engine::Log::Error("The package's character " + (file ? file->Name() : std::string()) + " was not imported: " + e.what());
    }
}

} // namespace qv
