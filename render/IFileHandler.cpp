/*
 * Holds the process's one handler as a borrowed pointer, which whoever provided it must replace or
 * null before that handler is destroyed, and works out a desktop folder from the environment.
 */
#include "render/IFileHandler.h"

#include <cstdlib>
#include <filesystem>

namespace qv {
namespace {

IFileHandler* gCurrent = nullptr;

} // namespace

IFileHandler* IFileHandler::Current() { return gCurrent; }

void IFileHandler::Provide(IFileHandler* handler) { gCurrent = handler; }

std::string IFileHandler::DesktopFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop && *desktop && fs::is_directory(desktop, ec)) {
        return desktop;
    }
    const char* home = std::getenv("HOME");
    // With no home set, the temporary folder stands in.
    if (!home || !*home) return fs::temp_directory_path(ec).string();
    const fs::path folder = fs::path(home) / "Desktop";
    return fs::is_directory(folder, ec) ? folder.string() : std::string(home);
}

} // namespace qv
