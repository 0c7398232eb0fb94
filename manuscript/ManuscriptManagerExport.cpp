/*
 * Routes packets from the page to the open manuscript, or runs exports and imports of the library
 * when none is open. The package service does the packing and unpacking and answers through
 * callbacks, so results reach the page later, through the packet or the promise. An import runs in
 * two stages: one makes an empty manuscript object and a temporary folder for the service to fill,
 * the other checks what arrived, copies it into the store and adds the manuscript to the library.
 * That second stage carries one optional error through its steps: the first reason set skips the
 * rest, and the shared end removes the folder and answers the packet.
 */
#include "manuscript/ManuscriptManager.h"

#include "manuscript/ManuscriptManagerHelpers.h"
#include "manuscript/ManuscriptEvents.h"
#include "manuscript/IExternalCharacterLibrary.h"
#include "manuscript/IManuscriptPackage.h"
#include "manuscript/ManuscriptPackageArchive.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "host/platform/CrashHelp.h"
#include "host/files/FilePaths.h"
#include "host/files/IFileWrapper.h"

#include <algorithm>
#include <filesystem>

namespace qv {
using namespace manuscript_manager_helpers;
namespace {

// Matches a part of the extension rather than the whole of it; a null handle gives false.
bool HasExtensionPart(const FileHandlePtr& file, const char* part) { return file && Contains(file->Extension(), part); }

// Compares whole path components after resolving ".." and symbolic links, so a shared text prefix
// is not enough. With folder /c/1f, the path /c/1f/../x resolves to /c/x, differs at the second
// name and is refused, as is /c/1fa/x. A path that cannot be resolved counts as outside.
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin(), t = target.begin();
    // A folder written with a trailing separator ends in an empty component; stopping there keeps
    // it from being compared with a real name.
    for (; b != base.end() && !b->empty(); ++b, ++t) {
        if (t == target.end() || *t != *b) return false;
    }
    // With the whole folder matched, something must still follow: the folder itself is not inside
    // itself.
    return t != target.end();
}

engine::Json ErrorStatus(const std::string& message) { return {{"status", "error"}, {"message", message}}; }

// The text means a path on success and a reason on failure. Without a text both give an empty
// object, so the caller has to pass the success flag along separately.
engine::Json ExportAnswer(bool success, const std::string& text) {
    if (success) return text.empty() ? engine::Json::object() : engine::Json{{"path", text}};
    return text.empty() ? engine::Json::object() : ErrorStatus(text);
}

} // namespace

// ---- requests from the page ----

void ManuscriptManager::AddManuscriptAction(const UpdatePacketPtr& packet) {
    if (!packet) return;
    Manuscript* active = GetActiveManuscript();
    // An active manuscript takes every packet, exports and imports included; the branches below
    // serve only the case where none is active.
    if (active && active->IsActive) {
        active->AddPacketToQueue(packet);
        return;
    }
    if (packet->CanOperateOutside && packet->PacketType == UpdatePacketType::Export) {
        ExportManuscript(packet);
    } else if (packet->CanOperateOutside && packet->PacketType == UpdatePacketType::Import) {
        ImportManuscript(packet);
    } else {
        // Anything that needs an open manuscript is answered as failed here, so the sender is not
        // left waiting.
        packet->Complete(false, engine::Json::object(), nullptr);
    }
}

// Runs as the default initializer of packageService, once for each manager built. A service that
// becomes current afterwards is not picked up by an existing manager; it has to be set.
IManuscriptPackage* ManuscriptManager::ProgramPackageService() { return IManuscriptPackage::Current(); }

// Looks for the id among the packet's arguments first and in its JSON body second. Unknown
// manuscript, missing store and missing service each complete the packet with a failure before the
// service is called.
void ManuscriptManager::ExportManuscript(const UpdatePacketPtr& packet) {
    std::string id = packet->Arg<std::string>("id").value_or("");
    if (id.empty() && packet->JSONToken && packet->JSONToken->is_object()) {
        // Fetched as plain JSON and tested before conversion, so an id that is a number or null
        // leaves the id empty instead of raising a type error.
        const engine::Json value = packet->JSONToken->value("id", engine::Json());
        if (value.is_string()) id = value.get<std::string>();
    }
    Manuscript* manuscript = GetManuscript(id);
    IFileWrapper* store = manuscript ? manuscript->GetFileWrapper() : nullptr;
    if (!manuscript || !store) {
        packet->Complete(false, engine::Json::object(), nullptr);
        return;
    }
    if (!packageService) {
        engine::Log::Error("No manuscript package service is installed");
        packet->Complete(false, engine::Json::object(), nullptr);
        return;
    }
    // The callback may come after the manuscript has been destroyed, hence a Ref in the capture
    // and not the raw pointer.
    engine::Ref<Manuscript> target(manuscript);
    // The text is the written file on success (the page says where it went), the reason otherwise.
    packageService->ExportManuscript(*manuscript, *store, [packet, target](bool success, const std::string& text) {
        packet->Complete(success, ExportAnswer(success, text), target.Get());
    });
}

void ManuscriptManager::ExportManuscriptPDF(const std::string& id, JSPromise promise) {
    Manuscript* manuscript = GetManuscript(id);
    if (!manuscript || !packageService) {
        // Logged only when the manuscript was found; an unknown id is rejected without blaming the
        // service.
        if (manuscript) engine::Log::Error("No manuscript package service is installed");
        promise.Reject(engine::Json::object());
        return;
    }
    packageService->ExportManuscriptAsPDF(*manuscript, [promise](bool success, const std::string& text) mutable {
        if (success) {
            promise.Resolve(ExportAnswer(true, text));
        } else {
            promise.Reject(ExportAnswer(false, text));
        }
    });
}

// The manuscript object is made before the package is read because the service is handed it
// together with the folder. From then on every failing path has to dispose of the object and
// complete the packet.
void ManuscriptManager::ImportManuscript(const UpdatePacketPtr& packet) {
    if (!packageService) {
        engine::Log::Error("No manuscript package service is installed");
        packet->Complete(false, ErrorStatus("Importing is not available."), nullptr);
        return;
    }
    Manuscript* prepared = CreateManuscriptObject("Imported manuscript");
    // A new Guid names the folder, so imports running at the same time do not unpack into each
    // other's files.
    const std::string folder =
        (std::filesystem::path(FilePaths::TemporaryCachePath()) / engine::Guid::NewGuid().ToString('N')).string();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        DestroyManuscriptObject(prepared);
        packet->Complete(false, ErrorStatus("Unable to make a folder for the import: " + ec.message()), nullptr);
        return;
    }
    // The service may answer after the library is destroyed. The callback therefore tests this Ref
    // before using the manager, and holds the folder by value so it can still remove it.
    engine::Ref<ManuscriptManager> self(this);
    engine::Ref<Manuscript> preparedRef(prepared);
    packageService->ImportManuscript(prepared, folder,
                                     [self, packet, preparedRef, folder](bool success, const std::string& message,
                                                                         std::vector<FileHandlePtr> files) {
                                         if (!self) {
                                             std::error_code ignored;
                                             std::filesystem::remove_all(folder, ignored);
                                             packet->Complete(false, ErrorStatus("The library is gone."), nullptr);
                                             return;
                                         }
                                         self->FinishImport(packet, preparedRef, folder, success, message, std::move(files));
                                     });
}

// Returns the reason for a refusal, or nothing when the files may be used. It reads only paths and
// sizes, and runs before any file's content is opened here.
std::optional<std::string> ManuscriptManager::CheckUnpackedFiles(const std::string& folder,
                                                                  const std::vector<FileHandlePtr>& files) const {
    const ManuscriptPackageArchive::Limits limits;
    if (files.size() > limits.maxEntries) return "The package holds too many files.";
    std::int64_t total = 0;
    for (const FileHandlePtr& file : files) {
        if (!file) return "The package lists a file that is missing.";
        if (!IsInside(folder, file->FullName())) return "The package holds a file outside its folder.";
        // A listed file that does not exist counts as zero bytes towards the total.
        const std::int64_t length = file->Exists() ? file->Length() : 0;
        if (length < 0 || length > limits.maxEntryBytes) return "The package holds a file that is too large.";
        // Compared after each addition, so the sum stops at the first excess and cannot grow by
        // more than one entry's limit beyond the total.
        total += length;
        if (total > limits.maxTotalBytes) return "The package is too large.";
    }
    return std::nullopt;
}

void ManuscriptManager::FinishImport(const UpdatePacketPtr& packet, engine::Ref<Manuscript> preparedRef,
                                     const std::string& folder, bool success, const std::string& message,
                                     std::vector<FileHandlePtr> files) {
    // Set only once the manuscript has joined the library, so a non-null result is what the end of
    // the method takes for success.
    Manuscript* result = nullptr;
    std::optional<engine::Json> status;  // set on failure
    std::string writtenId;
    try {
        // A failure without a message is the user's cancellation, and gets its own status so the
        // page can tell it from an error.
        if (!success && message.empty()) {
            status = engine::Json{{"status", "cancelled"}, {"cancelled", true}};
        } else if (!success) {
            status = ErrorStatus(message);
        } else if (std::optional<std::string> refusal = CheckUnpackedFiles(folder, files)) {
            status = ErrorStatus(*refusal);
        } else if (!fileWrapper || !preparedRef) {
            status = ErrorStatus("The manuscripts were never listed.");
        }

        FileHandlePtr document;
        std::optional<engine::Json> header;
        std::vector<std::string> recordingIds;
        if (!status) {
            // The first document in the service's order is the one imported; further ones are
            // ignored.
            for (const FileHandlePtr& file : files) {
                if (HasExtensionPart(file, ".quordoc")) {
                    document = file;
                    break;
                }
            }
            if (document) header = ReadManuscriptHeaderFromFile(document, recordingIds);
            if (!header) status = ErrorStatus("Imported plot has no readable manuscript.");
        }
        std::string id;
        if (!status) {
            // A missing or non-text id becomes the empty string, which fails the form check. The
            // check has to come before the id is used to build file and folder names.
            id = (*header)["id"].is_string() ? (*header)["id"].get<std::string>() : std::string();
            if (!IsManuscriptIdForm(id)) status = ErrorStatus("Imported plot has an invalid id.");
        }

        std::vector<FileHandlePtr> wavs, phonemes, pictures, characters;
        FileHandlePtr thumbnail;
        if (!status) {
            const std::string thumbnailName = document->NameWithoutExtension() + ".png";
            for (const FileHandlePtr& file : files) {
                // Character files leave the loop here, so their pictures and sounds are not copied
                // as the manuscript's own and do not count in the name checks.
                if (Contains(file->FullName(), "customcharacters")) {
                    characters.push_back(file);
                    continue;
                }
                // The thumbnail shares the document's folder and base name: for a/x.quordoc it is
                // a/x.png, while b/x.png stays an ordinary picture.
                if (file->Name() == thumbnailName && !thumbnail && file->FullName() != document->FullName() &&
                    std::filesystem::path(file->FullName()).parent_path() == std::filesystem::path(document->FullName()).parent_path()) {
                    thumbnail = file;
                }
                if (HasExtensionPart(file, ".wav")) wavs.push_back(file);
                if (HasExtensionPart(file, ".phonemes")) phonemes.push_back(file);
                if (HasExtensionPart(file, ".png") || HasExtensionPart(file, ".jpg") || HasExtensionPart(file, ".jpeg")) {
                    // The thumbnail is stored beside the document under the manuscript's id, so it
                    // is kept out of the pictures copied into the folder.
                    if (file != thumbnail) pictures.push_back(file);
                }
            }
            if (!ValidateVoiceRecordings(recordingIds, wavs)) status = ErrorStatus("Imported plot has missing voice recordings.");
            // Everything lands in one flat folder: two files of one name would overwrite each other.
            std::vector<std::string> names;
            for (const auto* list : {&wavs, &phonemes, &pictures}) {
                for (const FileHandlePtr& file : *list) names.push_back(file->Name());
            }
            // Sorting brings equal names together, which adjacent_find needs: a/1.wav and b/1.wav
            // both give "1.wav" and the import is refused.
            std::sort(names.begin(), names.end());
            if (!status && std::adjacent_find(names.begin(), names.end()) != names.end()) {
                status = ErrorStatus("Imported plot holds two files of the same name.");
            }
            // These names are joined to the target folder's path when copying, so each has to pass
            // before the first write.
            for (const std::string& name : names) {
                if (!status && !IsSafeRelativePath(name, false)) status = ErrorStatus("Imported plot holds a file with an invalid name.");
            }
        }

        if (!status) {
            // Characters of the package: never over one the user has.
            IExternalCharacterLibrary* importInto = this->characterLibrary ? this->characterLibrary : IExternalCharacterLibrary::Current();
            for (const FileHandlePtr& file : characters) {
                // Each .qcd file stands for one character; the list's other files serve only as
                // possible thumbnails for it.
                if (file->Extension() != ".qcd") continue;
                if (!importInto) {
                    engine::Log::Error("No character library: the package's character " + file->Name() + " is left out");
                    continue;
                }
                // Such a character is left out and the import goes on, so the manuscript itself
                // still arrives.
                if (!IsSafeRelativePath(file->Name(), false) || importInto->HasCharacterFile(file->Name())) {
                    engine::Log::Warning("Imported character " + file->Name() + " exists already and is kept as it is");
                    continue;
                }
                FileHandlePtr characterThumbnail;
                const std::string pngName = file->NameWithoutExtension() + ".png";
                for (const FileHandlePtr& other : characters) {
                    if (other->Name() == pngName) characterThumbnail = other;
                }
                // The thumbnail is null when no picture shares the character's base name.
                importInto->AddCharacterFileExternal(file, characterThumbnail);
            }

            // A taken id imports under a new one, as a copy does.
            const bool taken = IsIdTaken(id);
            const std::string targetId = taken ? engine::Guid::NewGuid().ToString('D') : id;
            // Recorded before the first file is created, so the handler below can find a
            // half-finished copy. Its deletions rely on this id having been free or newly made;
            // with an id in use they would remove another manuscript's files.
            writtenId = targetId;
            FileHandlePtr storedDocument = fileWrapper->CreateFile(targetId + Manuscript::ManuscriptObjectDefix);
            document->CopyFile(*storedDocument);
            FileHandlePtr storedThumbnail;
            if (thumbnail && thumbnail->Exists()) {
                storedThumbnail = fileWrapper->CreateFile(targetId + Manuscript::ManuscriptThumbnailDefix);
                thumbnail->CopyFile(*storedThumbnail);
            }
            std::vector<FileHandlePtr> storedWavs, storedPhonemes;
            // The manuscript's folder is made only when there is something to put in it.
            if (!wavs.empty() || !phonemes.empty() || !pictures.empty()) fileWrapper->CreateDirectory(targetId);
            const auto copyInto = [&](const FileHandlePtr& source) {
                FileHandlePtr target = fileWrapper->CreateFile(targetId + "/" + source->Name());
                source->CopyFile(*target);
                return target;
            };
            for (const FileHandlePtr& file : wavs) storedWavs.push_back(copyInto(file));
            for (const FileHandlePtr& file : phonemes) storedPhonemes.push_back(copyInto(file));
            // Only copied: unlike recordings and phoneme files, pictures are not handed to
            // Initialize.
            for (const FileHandlePtr& file : pictures) copyInto(file);

            // A copy is changed, so the package's header keeps the name needed for the rename
            // below.
            auto storedHeader = std::make_shared<engine::Json>(*header);
            (*storedHeader)["id"] = targetId;
            // The thumbnail entry contains the id, so a new id needs a new entry, empty when the
            // package had no thumbnail. With an untaken id the header's own entry stays valid.
            if (taken) {
                (*storedHeader)["thumbnail"] =
                    storedThumbnail ? std::string(Manuscript::THUMBNAIL_MARKER) + targetId + Manuscript::ManuscriptThumbnailDefix : "";
            }
            Manuscript* prepared = preparedRef.Get();
            prepared->Initialize(storedHeader, storedDocument, storedThumbnail, std::move(storedWavs), std::move(storedPhonemes),
                                 fileWrapper, eventHandler.Get(), ActiveDrawerGetter());
            // The copy is marked in its name: "Dawn" under a taken id becomes "Dawn (copy)".
            // Otherwise the object just takes over the name read by Initialize.
            if (taken) {
                prepared->Rename((*header)["name"].get<std::string>() + " (copy)");
            } else {
                prepared->GetObject().SetName(prepared->Name);
            }
            AddToLibrary(prepared);
            result = prepared;
        }
    } catch (const std::exception& e) {
        // An exception from any step above ends here as a failed import, so the packet is still
        // answered and the folder still removed.
        CrashHelp::Report(CLASS_NAME, std::string("Import failed: ") + e.what(), e);
        status = ErrorStatus(std::string("Import failed: ") + e.what());
        if (!writtenId.empty() && fileWrapper) {
            // What was copied goes again: a failed import leaves the store as it was.
            if (FileHandlePtr doc = fileWrapper->FindFile("", writtenId + Manuscript::ManuscriptObjectDefix)) doc->Delete();
            if (FileHandlePtr png = fileWrapper->FindFile("", writtenId + Manuscript::ManuscriptThumbnailDefix)) png->Delete();
            fileWrapper->DeleteDirectory(writtenId);
        }
        if (result) {
            allManuscripts.erase(result->ID);
            order.erase(std::remove(order.begin(), order.end(), result->ID), order.end());
            result = nullptr;
        }
    }

    // Runs on success and failure alike. The manuscript was initialized with the stored copies, so
    // it does not need the unpacked files. The error code overload keeps a failed removal from
    // throwing outside the try block.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!result) {
        // The object prepared for this import never joined the library, so it is disposed of here.
        if (preparedRef) DestroyManuscriptObject(preparedRef.Get());
        packet->Complete(false, status ? *status : ErrorStatus("Import failed."), nullptr);
        return;
    }
    // The id sent back is the one in the library, which differs from the package's when that was
    // taken.
    packet->Complete(true, {{"status", "success"}, {"message", message}, {"id", result->ID}}, result);
}

} // namespace qv
