/*
 * Turns a manuscript into a package or a printable script, and a package back into files, with the
 * platform's dialogs choosing the paths. The exports check the manuscript again when the dialog
 * answers, then build the output and turn exceptions into a failure message. For a package the
 * manuscript's own files are followed by the custom characters its instructions refer to; for the
 * script the ids in the instructions are first replaced by readable names from the content
 * catalogue. The import unpacks the picked file within the configured limits and releases it
 * afterwards.
 */
#include "render/ManuscriptExtensions.h"

#include "render/IFileHandler.h"
#include "render/PrintableScriptWriter.h"

#include "content/ActorContent.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/IContentManager.h"
#include "host/files/NormalFileHandle.h"
#include "host/helpers/StringHelp.h"
#include "manuscript/Manuscript.h"
#include "manuscript/PickedFiles.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace qv {
namespace {

namespace fs = std::filesystem;

// An entry without a token becomes an empty value and is not dropped, so positions in the result
// match those in the document. Loading may throw; PackageEntries catches that, while
// WritePrintableScript lets it reach the export's handler.
std::vector<engine::Json> Instructions(const Manuscript& manuscript) {
    std::vector<engine::Json> entries;
    const std::unique_ptr<EntryList> list = manuscript.LoadManuscriptJSONContent(manuscript.FilePath);
    for (const SerializedEntry& entry : *list) entries.push_back(entry.jToken ? *entry.jToken : engine::Json());
    return entries;
}

constexpr const char* NoDialogMessage = "This platform has no file dialog";

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as an empty one is found at every
// position.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

using NameTable = std::unordered_map<std::string, std::string>;

// id -> the name a reader knows it by: the listing's "text", else its "name".
void AddNames(const engine::Json& list, NameTable& names) {
    // A list that is missing from the listing arrives here as a null value and adds nothing.
    if (!list.is_array()) return;
    for (const engine::Json& entry : list) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
        std::string name;
        // The order of the keys is the preference: "name" is used only when "text" is missing, no
        // string or empty.
        for (const char* key : {"text", "name"}) {
            if (entry.contains(key) && entry[key].is_string() && !entry[key].get<std::string>().empty()) {
                name = entry[key].get<std::string>();
                break;
            }
        }
        // emplace keeps an existing name, so the first list to mention an id wins. Characters are
        // added before extras, and a character's name therefore stays when both use the same id.
        if (!name.empty()) names.emplace(entry["id"].get<std::string>(), std::move(name));
    }
}

// Empty stands for every kind of missing id: no object, no "id", or an "id" that is no string.
// Callers need to test just that.
std::string IdOf(const engine::Json& reference) {
    if (!reference.is_object() || !reference.contains("id") || !reference["id"].is_string()) return {};
    return reference["id"].get<std::string>();
}

bool HasText(const engine::Json& reference, const char* key) {
    return reference.contains(key) && reference[key].is_string() && !reference[key].get<std::string>().empty();
}

} // namespace

// Works in two passes: it builds one id-to-name table per kind of content, then fills the
// references of each instruction from the table that fits the parameter. The entries are taken by
// value, so the caller's own copy keeps its ids only.
std::vector<engine::Json> ManuscriptExtensions::NamedInstructions(std::vector<engine::Json> entries, const engine::Json& listing) {
    NameTable scenes, characters, music, sounds, actions, expressions, locations;
    if (listing.is_object()) {
        auto list = [&listing](const char* key) { return listing.contains(key) ? listing[key] : engine::Json(); };
        AddNames(list("scenes"), scenes);
        AddNames(list("characters"), characters);
        AddNames(list("extras"), characters);
        AddNames(list("music"), music);
        AddNames(list("sounds"), sounds);
        AddNames(list("actions"), actions);
        AddNames(list("expressions"), expressions);
        // Locations are nested in their scenes but share a single table. If two scenes use the
        // same location id, the first scene's name for it is kept.
        for (const engine::Json& scene : list("scenes")) {
            if (scene.is_object() && scene.contains("locations")) AddNames(scene["locations"], locations);
        }
    }
    // Which table answers for which parameter. A new kind of reference needs a row here, otherwise
    // it goes to the script without a readable name.
    const std::pair<const char*, const NameTable*> kinds[] = {
        {"scene", &scenes},   {"actor1", &characters}, {"actor2", &characters},   {"character", &characters},
        {"target", &characters}, {"music", &music},    {"sound", &sounds},        {"action", &actions},
        {"expression", &expressions}, {"location1", &locations}, {"location2", &locations}};
    for (engine::Json& entry : entries) {
        if (!entry.is_object() || !entry.contains("parameters") || !entry["parameters"].is_object()) continue;
        engine::Json& parameters = entry["parameters"];
        for (const auto& [key, table] : kinds) {
            // A text that is already there is kept, even if the catalogue knows another name.
            if (!parameters.contains(key) || !parameters[key].is_object() || HasText(parameters[key], "text")) continue;
            const std::string id = IdOf(parameters[key]);
            const auto found = table->find(id);
            // For example {"id": "c7"} under "actor1" gets the text "Anna" if the characters hold
            // c7 as Anna. If they don't, the text is "c7", so the reader still sees which content
            // was meant. Without an id nothing is added.
            if (found != table->end()) {
                parameters[key]["text"] = found->second;
            } else if (!id.empty()) {
                parameters[key]["text"] = id;
            }
        }
        // Camera references differ from the others: their readable name is stored under "name",
        // and they may point at a location or a character.
        if (!parameters.contains("camera") || !parameters["camera"].is_object()) continue;
        engine::Json& camera = parameters["camera"];
        for (const char* key : {"position", "target"}) {
            if (!camera.contains(key)) continue;
            if (camera[key].is_object() && HasText(camera[key], "name")) continue;
            const std::string id = IdOf(camera[key]);
            // This also drops values that are no objects, since IdOf gives an empty id for them.
            // Erasing is harmless to the loop, which runs over the two literal keys and not over
            // the camera.
            if (id.empty()) {
                camera.erase(key);
                continue;
            }
            const auto found = locations.find(id);
            const auto actor = characters.find(id);
            // A location comes before a character with the same id, and the bare id is the last
            // resort.
            camera[key]["name"] = found != locations.end() ? found->second : actor != characters.end() ? actor->second : id;
        }
    }
    return entries;
}

ManuscriptExtensions::ManuscriptExtensions(IFileHandler* fileHandler_, ManuscriptPackageArchive::Limits limits_)
    : fileHandler(fileHandler_), limits(limits_) {}

// A name that can't be cleaned and one that is empty after cleaning both lead to the fallback, so
// the dialog is offered a usable name in either case.
std::string ManuscriptExtensions::DefaultFileName(const Manuscript& manuscript) {
    const std::string name = StringHelp::CleanFileName(manuscript.Name).value_or("");
    return name.empty() ? "myquor" : name;
}

std::vector<ManuscriptPackageArchive::Entry> ManuscriptExtensions::PackageEntries(
    const Manuscript& manuscript, IFileWrapper& store, const IContentManager<ContentBase>* catalogue) {
    std::vector<ManuscriptPackageArchive::Entry> entries = ManuscriptPackageArchive::ManuscriptEntries(manuscript, store);
    // Without a catalogue no id can be resolved to a character, so the package holds the
    // manuscript's own files alone.
    if (!catalogue) return entries;
    std::vector<engine::Json> instructions;
    try {
        instructions = Instructions(manuscript);
    } catch (const std::exception& e) {
        // The document is optional in a package; without one there are no characters to look up.
        engine::Log::Warning(std::string("No characters packed: ") + e.what());
    }
    for (const engine::Json& entry : instructions) {
        if (!entry.is_object() || !entry.contains("parameters") || !entry["parameters"].is_object()) continue;
        const engine::Json& parameters = entry["parameters"];
        for (const char* key : {"actor1", "actor2", "character"}) {
            if (!parameters.contains(key) || !parameters[key].is_object()) continue;
            const engine::Json& reference = parameters[key];
            if (!reference.contains("id") || !reference["id"].is_string()) continue;
            // The cast gives null for an unknown id as well as for content that is no actor; the
            // next line skips both.
            const auto* actor = dynamic_cast<const ActorContent*>(catalogue->GetContentData(reference["id"].get<std::string>()));
            // Built-in characters are left out: just those marked custom and backed by a file are
            // packed.
            if (!actor || !actor->IsCustomCharacter || !actor->FilePath) continue;
            // Written once: the archive skips a name it has written already.
            entries.push_back({std::string(CustomCharacterFolder) + "/" + ManuscriptPackageArchive::CleanEntryName(actor->FilePath->Name()),
                               actor->FilePath});
            // The picture is expected beside the character file under the same name:
            // /chars/anna.qcd leads to /chars/anna.png.
            const fs::path thumbnail = Replace(actor->FilePath->FullName(), ".qcd", ".png");
            std::error_code ec;
            // The error_code form reports an unreadable path as "not a file" without throwing, so
            // a missing thumbnail doesn't stop the export.
            if (fs::is_regular_file(thumbnail, ec)) {
                entries.push_back({std::string(CustomCharacterFolder) + "/" +
                                       ManuscriptPackageArchive::CleanEntryName(thumbnail.filename().string()),
                                   std::make_shared<NormalFileHandle>(thumbnail)});
            }
        }
    }
    return entries;
}

namespace {

// The archive library names no cause: a folder left with almost no room is taken to be the cause.
std::string WriteFailureText(const std::exception& e, const std::string& path) {
    constexpr const char* noSpace = "Not enough disk space";
    const std::string what = e.what();
    // A message that already names the full disk is cut down to the plain wording.
    if (what.find(noSpace) != std::string::npos) return noSpace;
    std::error_code ec;
    const fs::space_info space = fs::space(fs::path(path).parent_path(), ec);
    // Below 1 MiB (1,048,576 bytes) of free space the disk is blamed. If the free space can't be
    // read, the original message is passed on.
    if (!ec && space.available < 1024 * 1024) return noSpace;
    return what;
}

} // namespace

// Errors leave as exceptions; ExportManuscript catches them and words the message.
void ManuscriptExtensions::WritePackage(const Manuscript& manuscript, IFileWrapper& store, const std::string& path) {
    ManuscriptPackageArchive::Write(path, PackageEntries(manuscript, store, ContentServiceProvider::ContentDatabase()));
}

void ManuscriptExtensions::WritePrintableScript(const Manuscript& manuscript, const std::string& path) {
    // Stays null without a catalogue, and the script then shows ids in place of names.
    engine::Json listing;
    if (IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase()) {
        // The callback fills a local variable that is read on the next statement, so it has to run
        // before GetContentAsJSON returns.
        catalogue->GetContentAsJSON("", [&listing](const engine::Json& content) { listing = content; });
    }
    PrintableScriptWriter::Write(manuscript.Name, NamedInstructions(Instructions(manuscript), listing), path);
}

void ManuscriptExtensions::ExportManuscript(Manuscript& manuscript, IFileWrapper& store, ResultCallback onResult) {
    if (!fileHandler) {
        onResult(false, NoDialogMessage);
        return;
    }
    // The dialog may answer much later. The manuscript is held by a Ref that turns null when it is
    // destroyed, but the store is a plain pointer and has to outlive the dialog.
    engine::Ref<Manuscript> target(&manuscript);
    IFileWrapper* storeRef = &store;
    fileHandler->BrowseFiles(DialogTitle, DefaultFileName(manuscript), IFileHandler::DesktopFolder(), PackageExtension,
                             [target, storeRef, onResult](const std::string& path, const std::string& message) {
                                 // No path means that the dialog was closed or failed; its own
                                 // message is passed on unchanged.
                                 if (path.empty()) return onResult(false, message);
                                 const Manuscript* current = target.Get();
                                 if (!current) return onResult(false, "The manuscript is gone");
                                 // Nothing may escape into the dialog's code: any standard
                                 // exception is logged in full and answered as a short failure.
                                 try {
                                     WritePackage(*current, *storeRef, path);
                                 } catch (const std::exception& e) {
                                     engine::Log::Error(std::string("Unable to export the manuscript: ") + e.what());
                                     return onResult(false, WriteFailureText(e, path));
                                 }
                                 onResult(true, path);
                             });
}

void ManuscriptExtensions::ExportManuscriptAsPDF(Manuscript& manuscript, ResultCallback onResult) {
    if (!fileHandler) {
        onResult(false, NoDialogMessage);
        return;
    }
    engine::Ref<Manuscript> target(&manuscript);
    // Follows ExportManuscript step by step, but needs no store, because the script is made from
    // the instructions and the catalogue alone.
    fileHandler->BrowseFiles(DialogTitle, DefaultFileName(manuscript), IFileHandler::DesktopFolder(), ScriptExtension,
                             [target, onResult](const std::string& path, const std::string& message) {
                                 if (path.empty()) return onResult(false, message);
                                 const Manuscript* current = target.Get();
                                 if (!current) return onResult(false, "The manuscript is gone");
                                 try {
                                     WritePrintableScript(*current, path);
                                 } catch (const std::exception& e) {
                                     engine::Log::Error(std::string("Unable to print the manuscript: ") + e.what());
                                     return onResult(false, WriteFailureText(e, path));
                                 }
                                 onResult(true, path);
                             });
}

void ManuscriptExtensions::ImportManuscript(Manuscript*, const std::string& baseDirectory, ImportCallback onResult) {
    if (!fileHandler) {
        onResult(false, NoDialogMessage, {});
        return;
    }
    // The limits are copied into the callback, so it doesn't depend on this object still being
    // there when the user has chosen.
    const ManuscriptPackageArchive::Limits bounds = limits;
    fileHandler->OpenFile(DialogTitle, IFileHandler::DesktopFolder(), {PackageExtension},
                          [baseDirectory, bounds, onResult](const std::string& path, const std::string& message) {
                              std::error_code ec;
                              // A closed picker is no failure: it says nothing.
                              if (path.empty()) return onResult(false, "", {});
                              // From here on a file was picked, and each way out releases it.
                              if (!fs::is_regular_file(path, ec)) {
                                  PickedFiles::Release(path);
                                  return onResult(false, "The chosen package could not be read.", {});
                              }
                              ManuscriptPackageArchive::UnpackResult result;
                              // An exception is turned into a failed result and doesn't leave the
                              // callback, so that the release below is reached.
                              try {
                                  result = ManuscriptPackageArchive::Unpack(path, baseDirectory, bounds);
                              } catch (const std::exception& e) {
                                  result = {false, e.what(), {}};
                              }
                              // Unpacked or refused, the package itself is no longer needed.
                              PickedFiles::Release(path);
                              if (!result.success) return onResult(false, result.message, {});
                              // Success passes on the dialog's message together with the unpacked
                              // files; the list is moved as it is not needed here again.
                              onResult(true, message, std::move(result.files));
                          });
}

} // namespace qv
