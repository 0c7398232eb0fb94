// The library's file operations: saving a template, renaming, copying, deleting, importing
// platform avatars and outside files, and checking definitions against the item catalogue.
#include "characters/library/CharacterObjectManager.h"

#include "characters/data/CharacterSaveLoadHelp.h"
#include "characters/items/CharacterItemManager.h"
#include "characters/library/LibraryFiles.h"
#include "characters/object/CharacterObject.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "host/files/IFileWrapper.h"
#include "host/files/NormalFileHandle.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qv {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a UTF-8
// byte can be where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// The bytes are built in full, then written, then the old file is removed, and the record is
// replaced last. A failure up to and including the write therefore leaves the registered record as
// it was. Throws for a null template and when the store gives no file.
CharacterReferencePtr CharacterObjectManager::SaveCharacterToDisk(const CharacterTemplatePtr& characterTemplate,
                                                                  QCDFileOptions fileOption, FileHandlePtr thumbnail) {
    if (!characterTemplate) throw std::invalid_argument("no template to save");
    IFileWrapper& store = Store();
    const std::string id = characterTemplate->Text("id");
    const CharacterReferencePtr old = GetCharacterReference(id);
    FileHandlePtr target = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterFilePath(*characterTemplate));
    if (!target) throw IOException("the store gave no file for " + CharacterSaveLoadHelp::BuildCharacterFilePath(*characterTemplate));
    // The registered file is preferred as the source because a changed template can lead to a new
    // path where nothing exists yet. The target itself serves only when no registered file exists,
    // for example for an id that is not in the registry but whose file is already in the store.
    FileHandlePtr source = old && old->CharacterFile && old->CharacterFile->Exists() ? old->CharacterFile : nullptr;
    if (!source && target->Exists()) source = target;
    std::vector<std::uint8_t> bytes;
    // SaveExisting passes no save setting when it rewrites a file; the other choice passes
    // IntermediateSave. With no source, both end in the same template-only file.
    if (fileOption == QCDFileOptions::SaveExisting) {
        bytes = source ? LibraryFiles::WithTemplate(source, *characterTemplate)
                       : LibraryFiles::TemplateOnlyBytes(*characterTemplate, QCDSaveSettings::IntermediateSave);
    } else if (source) {
        // A bake stays in the file; the new template marks it pending for the next bake.
        bytes = LibraryFiles::WithTemplate(source, *characterTemplate, QCDSaveSettings::IntermediateSave);
    } else {
        bytes = LibraryFiles::TemplateOnlyBytes(*characterTemplate, QCDSaveSettings::IntermediateSave);
    }
    // Source and target may be the same file, so the write must come after the source has been
    // read into memory.
    LibraryFiles::WriteAll(*target, bytes);
    // Without the path comparison, a save under an unchanged name would delete the file just
    // written.
    if (old && old->CharacterFile && !LibraryFiles::SamePath(old->CharacterFile, target)) {
        try {
            LibraryFiles::DeleteIfPresent(old->CharacterFile);
        } catch (const std::exception& e) {
            // The new file is complete by now, so a leftover old one is only logged and the save
            // still counts as done.
            engine::Log::Warning("Character library: the old file of " + id + " stays: " + e.what());
        }
    }
    // A new record object replaces the old one. Code holding the earlier reference keeps seeing
    // the old file, and must look the id up again to see this one.
    auto record = std::make_shared<CharacterReference>();
    // The template is shared with the caller, not copied, so a later change to it shows in the
    // registry too.
    record->JSONTemplate = characterTemplate;
    record->CharacterFile = target;
    // The picture stays until a new one is taken.
    record->ThumbnailFile = thumbnail ? thumbnail : (old ? old->ThumbnailFile : nullptr);
    Register(id, record);
    return record;
}

// Renames through a changed copy of the template, and touches the shared one only after the files
// are written. An unknown id returns without calling the callback, an unchanged name calls it with
// null, and a refused or failed file throws.
void CharacterObjectManager::UpdateCharacterName(const std::string& characterId, const std::string& newName,
                                                 ReferenceCallback callback) {
    CharacterReferencePtr reference = GetCharacterReference(characterId);
    if (!reference || !reference->JSONTemplate) return;
    // Names that differ only in ASCII letter case count as the same: "Mira" to "MIRA" changes
    // nothing and answers with null.
    if (Lower(reference->JSONTemplate->Text("name")) == Lower(newName)) {
        if (callback) callback(nullptr);
        return;
    }
    IFileWrapper& store = Store();
    // The new files are complete before the old ones go; the record changes only then.
    auto renamed = std::make_shared<ExtendedJObject>(*reference->JSONTemplate);
    // The new name goes in first, because the icon and both file paths are built from this copy.
    renamed->Data()["name"] = newName;
    renamed->Data()["icon"] = CharacterSaveLoadHelp::BuildCharacterThumbnailIcon(*renamed);
    FileHandlePtr characterFile = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterFilePath(*renamed));
    FileHandlePtr thumbnailFile = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*renamed));
    if (!characterFile || !thumbnailFile) throw IOException("the store gave no file for the new name of " + characterId);
    const FileHandlePtr oldCharacter = reference->CharacterFile;
    const FileHandlePtr oldThumbnail = reference->ThumbnailFile;
    const bool moveCharacter = !LibraryFiles::SamePath(oldCharacter, characterFile);
    // A picture is moved only if its file really exists and its path changes; otherwise the copy
    // and the delete below are both skipped.
    const bool moveThumbnail = oldThumbnail && oldThumbnail->Exists() && !LibraryFiles::SamePath(oldThumbnail, thumbnailFile);
    LibraryFiles::WriteAll(*characterFile, oldCharacter && oldCharacter->Exists()
                                               ? LibraryFiles::WithTemplate(oldCharacter, *renamed)
                                               : LibraryFiles::TemplateOnlyBytes(*renamed, QCDSaveSettings::IntermediateSave));
    if (moveThumbnail) {
        try {
            LibraryFiles::Copy(*oldThumbnail, *thumbnailFile);
        } catch (...) {
            // Takes back the new character file so that the character does not end up under two
            // names. If the path did not change, this is the character's only file and must stay.
            if (moveCharacter) characterFile->Delete();
            throw;
        }
    }
    // Both new files are complete here, so a failed delete must not stop the record from moving
    // over to them. If the first delete throws, the second is not tried.
    try {
        if (moveCharacter && oldCharacter) LibraryFiles::DeleteIfPresent(oldCharacter);
        if (moveThumbnail) LibraryFiles::DeleteIfPresent(oldThumbnail);
    } catch (const std::exception& e) {
        engine::Log::Warning("Character library: an old file of " + characterId + " stays: " + e.what());
    }
    // The template object is shared with the catalogue's actor record: it changes in place.
    *reference->JSONTemplate = *renamed;
    // The open character is matched by id and given just the name and the icon, so the rest of
    // what it holds is left alone.
    if (activeCharacter_ && activeCharacter_->SavedDefinition() && activeCharacter_->SavedDefinition()->Text("id") == characterId) {
        activeCharacter_->RenameSavedDefinition(newName, renamed->Text("icon"));
    }
    // The template waiting for a bake can be a separate object from the registered one, so it
    // needs the same two fields changed by hand.
    if (templateToBake_ && templateToBake_->Text("id") == characterId) {
        templateToBake_->Data()["name"] = newName;
        templateToBake_->Data()["icon"] = renamed->Text("icon");
    }
    reference->CharacterFile = characterFile;
    // A moved picture gives the new handle, and so does a character that had none, although no
    // file may exist behind it yet. An old handle whose path is unchanged or whose file is gone is
    // kept.
    reference->ThumbnailFile = moveThumbnail || !oldThumbnail ? thumbnailFile : oldThumbnail;
    if (callback) callback(reference);
}

// Returns before the copy is made; the result comes through the callback in a later frame.
void CharacterObjectManager::CopyCharacter(const std::string& characterId, const std::string& newName, ReferenceCallback callback) {
    StartRoutine(CopyRoutine(Self(this), characterId, newName, std::move(callback)));
}

// The strings and the callback are taken by value because the routine outlives the call that
// started it; references would dangle after the first wait.
engine::Routine CharacterObjectManager::CopyRoutine(Self self, std::string characterId, std::string newName, ReferenceCallback callback) {
    co_await engine::NextFrame{};
    // The wait for a running bake has a time limit, so a bake that never ends delays the copy but
    // cannot block it for good.
    const double until = engine::Time::RealtimeSinceStartup() + BakeWaitSeconds;
    while (self.Get() && self.Get()->isBakingCharacter_ && engine::Time::RealtimeSinceStartup() < until) co_await engine::NextFrame{};
    // The manager may have been destroyed during the wait, so it is fetched only now. If it is
    // gone, the routine ends without calling the callback.
    CharacterObjectManager* m = self.Get();
    if (!m) co_return;
    CharacterReferencePtr source = m->GetCharacterReference(characterId);
    if (!source || !source->JSONTemplate) {
        if (callback) callback(nullptr);
        co_return;
    }
    // Works on a separate object: setting the new id in the shared template would change the
    // source character as well.
    auto copy = std::make_shared<ExtendedJObject>(*source->JSONTemplate);
    const std::string newId = engine::Guid::NewGuid().ToString('D');
    // The id and the name must be set before the icon and the paths are built from the copy.
    copy->Data()["id"] = newId;
    copy->Data()["name"] = newName;
    copy->Data()["icon"] = CharacterSaveLoadHelp::BuildCharacterThumbnailIcon(*copy);
    FileHandlePtr characterFile, thumbnailFile;
    // A file error here becomes a report and a null answer, since CopyCharacter has long returned
    // and its caller could not catch it.
    try {
        IFileWrapper& store = m->Store();
        characterFile = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterFilePath(*copy));
        thumbnailFile = store.CreateFile(CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*copy));
        if (!characterFile || !thumbnailFile) throw IOException("the store gave no file for the copy");
        LibraryFiles::WriteAll(*characterFile, source->CharacterFile && source->CharacterFile->Exists()
                                                   ? LibraryFiles::WithTemplate(source->CharacterFile, *copy)
                                                   : LibraryFiles::TemplateOnlyBytes(*copy, QCDSaveSettings::IntermediateSave));
        if (source->ThumbnailFile && source->ThumbnailFile->Exists()) {
            try {
                LibraryFiles::Copy(*source->ThumbnailFile, *thumbnailFile);
            } catch (...) {
                // Removes the half-made copy, so that a later listing does not bring up a
                // character whose copying was reported as failed. The rethrow goes to the outer
                // handler, which makes that report.
                characterFile->Delete();
                throw;
            }
        }
    } catch (const std::exception& e) {
        // Reported under the source's id, as the new id was never registered.
        m->ReportFileError(characterId, std::string("copy: ") + e.what());
        if (callback) callback(nullptr);
        co_return;
    }
    auto record = std::make_shared<CharacterReference>();
    record->JSONTemplate = copy;
    record->CharacterFile = characterFile;
    record->ThumbnailFile = thumbnailFile;
    m->Register(newId, record);
    if (callback) callback(record);
}

// The character file goes first: if deleting it throws, the registry and the open character are
// still untouched. The callback runs after a full delete and also for an unknown or empty id, but
// not when a delete throws.
void CharacterObjectManager::DeleteCharacterFile(const std::string& characterId, std::function<void()> callback) {
    CharacterReferencePtr reference = characterId.empty() ? nullptr : GetCharacterReference(characterId);
    if (!reference) {
        engine::Log::Info("There is no such character with id: " + characterId);
        if (callback) callback();
        return;
    }
    // A character file that cannot be deleted keeps the character; a thumbnail that stays does not.
    LibraryFiles::DeleteIfPresent(reference->CharacterFile);
    Unregister(characterId);
    // The open character goes first, or its next edit or the close would write it back.
    // A close under way keeps its character to the end and writes nothing back.
    if (isBakingCharacter_) {
        // While a close is running the open character is not destroyed here. The id is noted
        // instead, whichever character is being closed.
        discardedId_ = characterId;
    } else if (activeCharacter_ && activeCharacter_->SavedDefinition() &&
               activeCharacter_->SavedDefinition()->Text("id") == characterId) {
        DestroyActiveCharacter();
    }
    // A deleted character must not stay queued for baking.
    if (templateToBake_ && templateToBake_->Text("id") == characterId) templateToBake_.reset();
    LibraryFiles::DeleteIfPresent(reference->ThumbnailFile);
    if (callback) callback();
}

// Builds a template from the platform's data, settles which local id it belongs to, and saves it
// like any other character. Throws when there is no catalogue, and passes on what the save throws.
void CharacterObjectManager::SaveDovinaCharacterToDisk(const std::string& userName, const engine::Json& platformCharacter,
                                                       const std::string& thumbnail, JsonCallback callback) {
    CharacterItemManager* catalogue = Catalogue();
    if (!catalogue) throw std::runtime_error("there is no creator item catalogue to build the template");
    auto characterTemplate = std::make_shared<ExtendedJObject>(catalogue->CreateNewDovinaCharacterTemplate(platformCharacter, userName));
    // The platform's id names its character there, not here: an import updates only the character
    // an earlier import of the same one made, and never takes another character's id.
    characterTemplate->Data()["id"] = ImportedCharacterId(characterTemplate->Text("id"), userName);
    if (CharacterReferencePtr registered = GetCharacterReference(characterTemplate->Text("id"))) {
        const engine::Json& before = registered->JSONTemplate->Data();
        // On a repeated import the local name and background colour win over the platform's. A
        // character imported as "Kai" and renamed here to "Kai Two" stays "Kai Two". A key the
        // earlier template lacks keeps the imported value.
        for (const char* key : {"name", "backgroundColor"}) {
            if (before.contains(key)) characterTemplate->Data()[key] = before[key];
        }
    }
    if (!thumbnail.empty()) characterTemplate->Data()["icon"] = thumbnail;
    // No thumbnail handle is passed, so a picture the character already has stays on its record.
    SaveCharacterToDisk(characterTemplate, QCDFileOptions::CreateNewFile, nullptr);
    if (callback) callback(characterTemplate->Data());
}

// Looks first for an earlier import of the same platform character by the same user, then tries
// the platform's id, then makes a new one. Say "p7" already belongs to an unrelated character: the
// import gets a new GUID, and the next import finds that record again through its definition's
// characterId, not through its id.
std::string CharacterObjectManager::ImportedCharacterId(const std::string& platformId, const std::string& userName) const {
    if (registry_) {
        for (const auto& [id, reference] : *registry_) {
            if (!reference || !reference->JSONTemplate) continue;
            const engine::Json& t = reference->JSONTemplate->Data();
            const auto definition = t.find("definition");
            // The fields are compared as JSON values with null as the default, so a missing field
            // or one of another type simply does not match, where a typed read could throw.
            if (t.value("type", engine::Json()) != "Dovina" || t.value("username", engine::Json()) != userName || definition == t.end() ||
                !definition->is_object() || definition->value("characterId", engine::Json()) != platformId) {
                continue;
            }
            return id;
        }
    }
    if (!platformId.empty() && !GetCharacterReference(platformId)) return platformId;
    return engine::Guid::NewGuid().ToString('D');
}

// Copies the outside files into the store first and registers the copies, so the library does not
// depend on the originals. A null character file does nothing. A store that gives no thumbnail
// file only costs the picture, not the import.
void CharacterObjectManager::AddCharacterFileExternal(IContentManager<ContentBase>* contentManager, FileHandlePtr characterFile,
                                                      FileHandlePtr thumbnailFile) {
    if (!characterFile) return;
    IFileWrapper& store = Store();
    FileHandlePtr copy = store.CreateFile(characterFile->Name());
    if (!copy) throw IOException("the store gave no file for " + characterFile->Name());
    LibraryFiles::Copy(*characterFile, *copy);
    FileHandlePtr thumbnailCopy;
    if (thumbnailFile && thumbnailFile->Exists()) {
        thumbnailCopy = store.CreateFile(thumbnailFile->Name());
        if (thumbnailCopy) LibraryFiles::Copy(*thumbnailFile, *thumbnailCopy);
    }
    // The empty stage reference means that no picture is taken for a character that comes without
    // one.
    StartRoutine(AddCharacterFile(Self(this), contentManager, {}, copy, thumbnailCopy));
}

// --- old character folders

namespace {

// Moves the .qcd files of one folder with their thumbnails, then goes into its subfolders. The
// result counts files, not characters: one.qcd, one.png and two.qcd give 3. A .png without a
// matching .qcd stays where it is.
int MoveFolder(const std::filesystem::path& folder, IFileWrapper& store, int depth) {
    std::error_code ec;
    std::vector<std::filesystem::path> files, folders;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code kind;
        // Links are skipped before the directory test, which would follow them and could lead out
        // of the folder or round in a circle.
        if (entry.is_symlink(kind)) continue;
        if (entry.is_directory(kind)) folders.push_back(entry.path());
        else if (entry.is_regular_file(kind) && entry.path().extension() == ".qcd") files.push_back(entry.path());
    }
    if (ec) engine::Log::Warning("Character library: " + folder.string() + " cannot be read: " + ec.message());
    std::sort(files.begin(), files.end());
    // The full list is made before anything is removed, so the folder does not change while it is
    // being read.
    std::vector<std::filesystem::path> moving;
    for (const std::filesystem::path& file : files) {
        moving.push_back(file);
        std::filesystem::path thumbnail = file;
        thumbnail.replace_extension(".png");
        std::error_code exists;
        if (std::filesystem::is_regular_file(thumbnail, exists)) moving.push_back(thumbnail);
    }
    int moved = 0;
    for (const std::filesystem::path& file : moving) {
        try {
            // Only the file name is passed on, so files from subfolders land in the store without
            // their folder.
            FileHandlePtr target = store.CreateFile(file.filename().string());
            if (!target) throw IOException("the store gave no file for " + file.filename().string());
            NormalFileHandle source(file);
            LibraryFiles::Copy(source, *target);
            std::error_code removed;
            // The original is removed only after the copy has returned. If the removal fails, the
            // file still counts as moved and the original stays.
            std::filesystem::remove(file, removed);
            ++moved;
        } catch (const std::exception& e) {
            engine::Log::Error("Character library: " + file.string() + " was not moved: " + e.what());
        }
    }
    // A depth of 1 covers the folder and its direct subfolders; 0 covers the folder alone.
    if (depth <= 0) return moved;
    std::sort(folders.begin(), folders.end());
    for (const std::filesystem::path& sub : folders) moved += MoveFolder(sub, store, depth - 1);
    return moved;
}

} // namespace

// Works on the store passed in and registers nothing; the moved files become characters when that
// store is listed.
int CharacterObjectManager::MoveCharacters(const std::string& sourceDirectory, IFileWrapper& fileWrapper) {
    return MoveFolder(std::filesystem::path(sourceDirectory), fileWrapper, MoveFolderDepth);
}

// --- validation

engine::Json CharacterObjectManager::ValidateCharacterDefinition(const engine::Json& definition) {
    engine::Json missing = engine::Json::array();
    if (!definition.is_object()) return missing;
    CharacterItemManager* catalogue = Catalogue();
    for (auto it = definition.begin(); it != definition.end(); ++it) {
        if (!it.value().is_object()) continue;
        const auto id = it.value().find("id");
        if (id == it.value().end() || !id->is_string()) continue;
        const std::string item = id->get<std::string>();
        if (item.empty() || it.key() == "voice" || item.find("1empty") != std::string::npos) continue;
        // Without a catalogue nothing can be confirmed, so each id that gets this far is reported
        // as missing.
        if (catalogue && catalogue->GetContentData(item)) continue;
        missing.push_back(item);
    }
    return missing;
}

// Unlike the overload above, this one waits for the catalogue before it checks, and answers
// through the callback.
void CharacterObjectManager::ValidateCharacterDefinition(const engine::Json& definition, JsonCallback callback) {
    StartRoutine(ValidateRoutine(Self(this), definition, std::move(callback)));
}

void CharacterObjectManager::ValidateExistingCharacter(const std::string& characterId, JsonCallback callback) {
    // Stays null for an unknown character, which the routine answers with an empty array. A
    // template without a definition gives the same answer, so an empty result does not prove that
    // the character exists.
    engine::Json definition;
    if (CharacterReferencePtr reference = GetCharacterReference(characterId); reference && reference->JSONTemplate) {
        const engine::Json& t = reference->JSONTemplate->Data();
        if (t.contains("definition")) definition = t["definition"];
        else definition = engine::Json::object();
    }
    StartRoutine(ValidateRoutine(Self(this), std::move(definition), std::move(callback)));
}

// Holds its own copy of the definition, so edits made during the wait do not affect the check. If
// the manager is gone afterwards, the callback is not called.
engine::Routine CharacterObjectManager::ValidateRoutine(Self self, engine::Json definition, JsonCallback callback) {
    co_await WaitForCatalogue();
    if (!self.Get()) co_return;
    const engine::Json answer = definition.is_null() ? engine::Json::array() : ValidateCharacterDefinition(definition);
    if (callback) callback(answer);
}

} // namespace qv
