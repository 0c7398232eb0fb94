#pragma once
// The platform's dialogs for saving, sharing, browsing and opening files. Every operation answers
// its completion exactly once, on the main thread.
#include "render/FileHandlerStatus.h"

#include <functional>
#include <string>
#include <vector>

namespace qv {

class FileContainer;

class IFileHandler {
public:
    // (status, a JSON object text).
    using Completion = std::function<void(FileHandlerStatus status, const std::string& json)>;
    // Called by the caller with the file to save or share; it completes once.
    using FileAction = std::function<void(const FileContainer& file, Completion onDone)>;
    // (path, message): the path is empty when nothing was chosen, and the message says why.
    using DialogCallback = std::function<void(const std::string& path, const std::string& message)>;

    virtual ~IFileHandler() = default;

    // The path of the last save, where the handler knows it.
    virtual std::string FilePath() const = 0;
    // extension without its dot; null when the handler cannot save.
    virtual FileAction SaveFile(const std::string& title, const std::string& defaultName, const std::string& extension) = 0;
    virtual FileAction ShareFile(const std::string& path, const std::string& extension) = 0;
    // A destination to save to.
    virtual void BrowseFiles(const std::string& title, const std::string& defaultName, const std::string& defaultDirectory,
                             const std::string& extension, DialogCallback onDone) = 0;
    // An existing file; filters are extensions without their dots.
    virtual void OpenFile(const std::string& title, const std::string& defaultDirectory,
                          const std::vector<std::string>& filters, DialogCallback onDone) = 0;

    // The running platform's handler, installed at start-up (null: the platform has none).
    static IFileHandler* Current();
    static void Provide(IFileHandler* handler);

    // XDG_DESKTOP_DIR, else ~/Desktop when there is one, else the home folder.
    static std::string DesktopFolder();
};

} // namespace qv
