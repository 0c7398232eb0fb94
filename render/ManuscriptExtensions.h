#pragma once
// The manuscript's exports and its import through the platform's file dialogs: the ".quor"
// package (document, thumbnail, the folder's recordings, phonemes and pictures, the custom
// characters it uses) and the printable script as PDF. Every operation answers its callback
// exactly once, failures with a message.
#include "manuscript/IManuscriptPackage.h"
#include "manuscript/ManuscriptPackageArchive.h"

#include "engine/Json.h"

#include <string>
#include <vector>

namespace qv {

class ContentBase;
template <class T> class IContentManager;
class IFileHandler;

class ManuscriptExtensions : public IManuscriptPackage {
public:
    static constexpr const char* DialogTitle = "Quorvane";
    static constexpr const char* PackageExtension = "quor";
    static constexpr const char* ScriptExtension = "pdf";
    static constexpr const char* CustomCharacterFolder = "customcharacters";

    // fileHandler is the platform's (null: none, every dialog refused); it outlives this.
    explicit ManuscriptExtensions(IFileHandler* fileHandler, ManuscriptPackageArchive::Limits limits = {});

    void ExportManuscript(Manuscript& manuscript, IFileWrapper& store, ResultCallback onResult) override;
    void ExportManuscriptAsPDF(Manuscript& manuscript, ResultCallback onResult) override;
    void ImportManuscript(Manuscript* manuscript, const std::string& baseDirectory, ImportCallback onResult) override;

    // The package's entries in order: the manuscript's own files, then each custom character used
    // by an instruction ("actor1", "actor2", "character") with its thumbnail.
    static std::vector<ManuscriptPackageArchive::Entry> PackageEntries(const Manuscript& manuscript, IFileWrapper& store,
                                                                       const IContentManager<ContentBase>* catalogue);
    // The cleaned manuscript name, or "myquor".
    static std::string DefaultFileName(const Manuscript& manuscript);
    static void WritePackage(const Manuscript& manuscript, IFileWrapper& store, const std::string& path);
    static void WritePrintableScript(const Manuscript& manuscript, const std::string& path);
    // The entries with the readable name ("text") of every content reference that lacks one, from
    // the catalogue's listing for the page (the documents keep only ids); a camera position or
    // target that names nothing is dropped, so the camera is printed by its type alone.
    static std::vector<engine::Json> NamedInstructions(std::vector<engine::Json> entries, const engine::Json& listing);

private:
    IFileHandler* fileHandler;
    ManuscriptPackageArchive::Limits limits;
};

} // namespace qv
