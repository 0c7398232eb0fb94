/*
 * Answers a save request with a path built from the default name and folder, and an open request
 * with a refusal. A callback gets either a path and an empty message or an empty path and a
 * message, and it is posted to the main thread, not called directly. DesktopFolder stands apart
 * from both and reads only the environment and the file system.
 */
#include "render/StandaloneFileHandler.h"

#include "engine/MainThread.h"
#include "host/files/IFileHandle.h"

#include <cstdlib>
#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

void StandaloneFileHandler::BrowseFiles(const std::string&, const std::string& defaultName,
                                        const std::string& defaultDirectory, const std::string& extension,
                                        DialogCallback onDone) {
    std::string path;
    std::string message;
    std::error_code ec;
    const std::string name = defaultName + (extension.empty() ? "" : "." + extension);
    if (!IsSafeRelativePath(name, false)) {
        message = "The file name \"" + name + "\" cannot be used";
    } else if (defaultDirectory.empty() || !fs::is_directory(defaultDirectory, ec)) {
        message = "The folder \"" + defaultDirectory + "\" does not exist";
    } else {
        // No dialog asks before a file is replaced: the next free name is taken instead.
        const std::string suffix = extension.empty() ? "" : "." + extension;
        fs::path candidate = fs::path(defaultDirectory) / name;
        // With "clip.mp4" and "clip (2).mp4" taken, n reaches 3 and "clip (3).mp4" is chosen.
        for (int n = 2; fs::exists(candidate, ec) && n <= MaxNumberedNames; ++n) {
            candidate = fs::path(defaultDirectory) / (defaultName + " (" + std::to_string(n) + ")" + suffix);
        }
        // The loop also ends when the last number is taken, so the candidate is tested once more
        // before it is answered.
        if (fs::exists(candidate, ec)) {
            message = "The folder \"" + defaultDirectory + "\" already holds " + std::to_string(MaxNumberedNames) + " files named \"" + name + "\"";
        } else {
            path = candidate.string();
        }
    }
    engine::MainThread::Post([onDone = std::move(onDone), path, message] { onDone(path, message); });
}

void StandaloneFileHandler::OpenFile(const std::string&, const std::string&, const std::vector<std::string>&,
                                     DialogCallback onDone) {
    engine::MainThread::Post([onDone = std::move(onDone)] { onDone("", NoDialogMessage); });
}

// A desktop variable that is unset, empty or not an existing folder falls through to the home
// folder; without HOME the temporary folder is answered.
std::string StandaloneFileHandler::DesktopFolder() {
    std::error_code ec;
    if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop && *desktop && fs::is_directory(desktop, ec)) {
        return desktop;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) return fs::temp_directory_path(ec).string();
    const fs::path folder = fs::path(home) / "Desktop";
    return fs::is_directory(folder, ec) ? folder.string() : std::string(home);
}

} // namespace qv
