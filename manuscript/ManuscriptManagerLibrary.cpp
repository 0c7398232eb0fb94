/*
 * Adds, copies, removes and clears the library's manuscripts, and moves manuscript files from a
 * plain folder into a store. The map allManuscripts and the list order describe the same ids, so
 * removing and clearing change both together. New and duplicated manuscripts enter through
 * AddToLibrary, after the work that can fail on them has succeeded. While creating, duplicating or
 * moving, an exception becomes a crash report plus an empty result, a rejected promise or a
 * skipped document. Moving works on files alone and leaves the map and the list as they were.
 */
#include "manuscript/ManuscriptManager.h"

#include "manuscript/ManuscriptManagerHelpers.h"
#include "manuscript/ManuscriptEvents.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "host/platform/CrashHelp.h"
#include "host/files/IFileWrapper.h"
#include "host/files/NormalFileHandle.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace qv {
using namespace manuscript_manager_helpers;

// ---- library changes ----

std::optional<engine::Json> ManuscriptManager::CreateManuscriptFromJson(const std::string& json, const std::string& sourceId) {
    // Declared outside the try so that the catch can tell how far the work got: a filled
    // copiedFolder means a copy was begun, and manuscript is still null if the failure came before
    // the object was made.
    Manuscript* manuscript = nullptr;
    std::string copiedFolder;
    try {
        auto document = std::make_shared<engine::Json>(engine::ParseJson(json));
        if (!document->is_object()) throw std::invalid_argument("A manuscript document must be an object");
        // A missing id, or one that is a number or an object, turns into an empty string here and
        // meets the same form check as any other. The check has to come first because the id
        // becomes a file name and a folder name below.
        const engine::Json& idValue = document->value("id", engine::Json());
        const std::string id = idValue.is_string() ? idValue.get<std::string>() : std::string();
        if (!IsManuscriptIdForm(id)) {
            engine::Log::Error("Refusing a manuscript id that is no file name: " + id);
            return std::nullopt;
        }
        // Thrown errors in this block all end in the catch below, so the caller sees std::nullopt
        // for them too.
        if (!fileWrapper) throw std::logic_error("The manuscripts were never listed: there is no store");
        // A document of that id already in the store is someone's manuscript.
        if (IsIdTaken(id)) return std::nullopt;
        std::vector<FileHandlePtr> wavs, phonemes;
        if (!sourceId.empty()) {
            const Manuscript* source = GetManuscript(sourceId);
            if (!source) throw std::invalid_argument("There is no manuscript " + sourceId + " to copy the recordings of");
            // Set before the copy starts: CopyFolderInto can throw with some files already
            // written, and the catch then needs the folder's name.
            copiedFolder = id;
            source->CopyFolderInto(*fileWrapper, id, wavs, phonemes);
        }
        FileHandlePtr file = fileWrapper->CreateFile(id + Manuscript::ManuscriptObjectDefix);
        manuscript = CreateManuscriptObject(document->value("name", std::string()));
        engine::Log::Info("Initialize Manuscript");
        manuscript->Initialize(document, file, nullptr, std::move(wavs), std::move(phonemes), fileWrapper, eventHandler.Get(),
                               ActiveDrawerGetter());
        engine::Log::Info("Save Manuscript");
        manuscript->SaveManuscript(document.get());
        manuscript->UnloadSerializedInstructions();
        // Reached only when the save has returned, so a manuscript that could not be saved gets no
        // library entry.
        AddToLibrary(manuscript);
        return *manuscript->JsonToken;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, std::string("Unable to create manuscript: ") + e.what(), e);
        // A copy that failed half-way (a full disk) leaves none of its files behind.
        if (!copiedFolder.empty() && fileWrapper) {
            try {
                fileWrapper->DeleteDirectory(copiedFolder);
            } catch (const std::exception& removal) {
                engine::Log::Error(std::string("Unable to remove the copied recordings: ") + removal.what());
            }
        }
        DestroyManuscriptObject(manuscript);
        return std::nullopt;
    }
}

// Answers the promise on each path: the copy's JsonToken on success, an empty object for an
// unknown id or a general failure, and an object with "error" and "message" when the disk is full.
void ManuscriptManager::DuplicateManuscript(const std::string& id, JSPromise promise) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) {
        promise.Reject(engine::Json::object());
        return;
    }
    try {
        Manuscript* copy = manuscript->Duplicate(fileWrapper ? fileWrapper : manuscript->GetFileWrapper(), eventHandler.Get(),
                                                 ActiveDrawerGetter());
        AddToLibrary(copy);
        promise.Resolve(*copy->JsonToken);
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, std::string("Unable to duplicate manuscript ") + id + ": " + e.what(), e);
        // The full disk is recognised by this text inside the exception's message, so whoever
        // throws it must keep the wording. "Copy failed: Not enough disk space" would match and be
        // sent on as just "Not enough disk space".
        constexpr std::string_view noSpace = "Not enough disk space";
        promise.Reject(std::string_view(e.what()).find(noSpace) != std::string_view::npos
                           ? engine::Json{{"error", true}, {"message", std::string(noSpace)}}
                           : engine::Json::object());
    }
}

// Delete works through the object, so it runs before the map entry goes. If it throws, neither
// erase happens and the manuscript stays listed.
void ManuscriptManager::RemoveManuscript(const std::string& id) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript) {
        engine::Log::Warning("WARNING! trying to delete manucript that does not exist");
        return;
    }
    // The editor and playback of an open manuscript read its files and its object: it is closed first.
    if (IsInSession(*manuscript)) {
        engine::Log::Error("Refusing to delete the open manuscript " + id + ": close it first");
        return;
    }
    manuscript->Delete();
    allManuscripts.erase(id);
    order.erase(std::remove(order.begin(), order.end(), id), order.end());
}

// A load record counts as well as being active: ManuscriptOpenState sets the record before it
// activates the manuscript, so one that is still loading is already in session.
bool ManuscriptManager::IsInSession(const Manuscript& manuscript) const {
    return &manuscript == GetActiveManuscript() || manuscript.GetLoadState() != nullptr;
}

void ManuscriptManager::ClearManuscripts() {
    allManuscripts.clear();
    order.clear();
}

void ManuscriptManager::MovePlots(const std::string& sourceDirectory, IFileWrapper* target) { MovePlotsIn(sourceDirectory, target, 0); }

// Handles one folder level, then calls itself for the subfolders left over. Names are taken
// without their parent path, so "old/x.quordoc" lands at the top of the store as "x.quordoc".
void ManuscriptManager::MovePlotsIn(const std::string& sourceDirectory, IFileWrapper* target, int depth) {
    namespace fs = std::filesystem;
    if (!target || depth > MaxMoveDepth) return;
    std::error_code ec;
    if (!fs::is_directory(sourceDirectory, ec)) return;
    // The source is deleted only after CopyFile returned; a copy that throws leaves it in place.
    const auto moveInto = [target](const fs::path& from, const std::string& name) {
        FileHandlePtr destination = target->CreateFile(name);
        NormalFileHandle source(from);
        source.CopyFile(*destination);
        source.Delete();
    };
    // Both lists are filled before anything moves, so the directory is not changed while it is
    // being iterated. Sorting them makes the order independent of the file system.
    std::vector<fs::path> documents, folders;
    for (const auto& item : fs::directory_iterator(sourceDirectory, ec)) {
        if (item.is_regular_file() && item.path().extension() == Manuscript::ManuscriptObjectDefix) documents.push_back(item.path());
        if (item.is_directory() && !item.is_symlink()) folders.push_back(item.path());
    }
    std::sort(documents.begin(), documents.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& document : documents) {
        const std::string id = document.stem().string();
        if (!IsSafeRelativePath(id, false)) continue;
        try {
            // The store's document wins and the source file stays where it is. The same holds for
            // an id met twice in the source tree: the one reached first is moved.
            if (target->FindFile("", document.filename().string())) {
                engine::Log::Warning("Not moving " + document.string() + ": the store has that manuscript");
                continue;
            }
            moveInto(document, document.filename().string());
            const fs::path thumbnail = fs::path(document).replace_extension(Manuscript::ManuscriptThumbnailDefix);
            if (fs::is_regular_file(thumbnail, ec)) moveInto(thumbnail, thumbnail.filename().string());
            const fs::path folder = document.parent_path() / id;
            if (!fs::is_directory(folder, ec)) continue;
            target->CreateDirectory(id);
            for (const auto& item : fs::directory_iterator(folder, ec)) {
                const std::string extension = item.path().extension().string();
                if (item.is_regular_file() && (extension == ".wav" || extension == ".phonemes")) {
                    moveInto(item.path(), id + "/" + item.path().filename().string());
                }
            }
            fs::remove_all(folder, ec);
            // This folder belonged to the document just moved and is gone, so it must not be
            // searched as a subfolder below.
            folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
        } catch (const std::exception& e) {
            CrashHelp::Report(CLASS_NAME, "Unable to move " + document.string() + ": " + e.what(), e);
        }
    }
    for (const fs::path& folder : folders) MovePlotsIn(folder.string(), target, depth + 1);
}

} // namespace qv
