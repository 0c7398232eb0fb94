#pragma once
// The ".quor" package service the library asks for exports and imports: the platform's dialogs
// and the archive. Each operation answers its callback once, on the main thread.
#include "host/files/IFileHandle.h"

#include <functional>
#include <string>
#include <vector>

namespace qv {

class IFileWrapper;
class Manuscript;

class IManuscriptPackage {
public:
    using ResultCallback = std::function<void(bool success, const std::string& message)>;
    using ImportCallback = std::function<void(bool success, const std::string& message, std::vector<FileHandlePtr> files)>;

    virtual ~IManuscriptPackage() = default;
    // Writes the manuscript's package (document, thumbnail, its folder's files, its custom
    // characters) to a place the user picks.
    virtual void ExportManuscript(Manuscript& manuscript, IFileWrapper& store, ResultCallback onResult) = 0;
    virtual void ExportManuscriptAsPDF(Manuscript& manuscript, ResultCallback onResult) = 0;
    // Unpacks a package the user picks into baseDirectory; files are the ones written, in archive order.
    virtual void ImportManuscript(Manuscript* manuscript, const std::string& baseDirectory, ImportCallback onResult) = 0;

    // The program's service, installed at start-up; a library given none of its own uses it.
    static IManuscriptPackage* Current() { return current; }
    static void Provide(IManuscriptPackage* service) { current = service; }

private:
    static inline IManuscriptPackage* current = nullptr;
};

} // namespace qv
