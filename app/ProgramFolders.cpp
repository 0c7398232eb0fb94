/*
 * Derives the program's paths from the /proc/self/exe link and settles, through environment
 * variables, whether the Mesa driver keeps a shader cache. KeepShaderCache sets the disabling
 * variable when neither variable is given; Apply's disk check then returns at once, and measures
 * the disk only where a cache is still wanted.
 */
#include "app/ProgramFolders.h"

#include <unistd.h>

#include "host/files/FilePaths.h"
#include "host/files/InternalFileHandle.h"

#include "engine/Log.h"
#include "engine/Resources.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace qv {
namespace {

void GuardShaderCache() {
    namespace fs = std::filesystem;
    const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
    // Unset, empty, "false" and "0" count as cache on; another value means it is already off, so
    // the disk is not measured.
    if (off && *off && std::string(off) != "false" && std::string(off) != "0") return;
    const char* own = std::getenv("MESA_SHADER_CACHE_DIR");
    fs::path folder = own && *own ? fs::path(own) : fs::path(FilePaths::TemporaryCachePath());
    std::error_code ec;
    // The cache folder may not exist yet: its nearest existing parent is on the same disk.
    while (!folder.empty() && !fs::exists(folder, ec) && folder.has_parent_path() && folder.parent_path() != folder) {
        folder = folder.parent_path();
    }
    const fs::space_info space = fs::space(folder, ec);
    // An unreadable disk leaves the cache as it is, and so does exactly 64 MiB free; one byte less
    // turns it off.
    if (ec || space.available >= ProgramFolders::SHADER_CACHE_MIN_FREE) return;
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    engine::Log::Warning("quorvane: only " + std::to_string(space.available / (1024 * 1024)) + " MB free in " +
                         folder.string() + "; the graphics driver's shader cache is off");
}

} // namespace

std::filesystem::path ProgramFolders::DataFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // For /opt/app/bin/quorvane this gives /opt/app/share/quorvane; the ".." is resolved in the
    // text alone, without asking the disk.
    return (exe.parent_path() / ".." / "share" / "quorvane").lexically_normal();
}

std::filesystem::path ProgramFolders::ProgramFile() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path program = exe.parent_path() / "quorvane";
    return std::filesystem::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0 ? program : std::filesystem::path();
}

void ProgramFolders::KeepShaderCache() {
    const char* own = std::getenv("MESA_SHADER_CACHE_DIR");
    const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
    // Here a non-empty value of either variable counts as a choice, even "false", which keeps the
    // cache on.
    if ((own && *own) || (off && *off)) return;
    // The driver maps its cache files: a write to one after the disk has filled kills the
    // program with SIGBUS, whatever the disk held at start-up. Shaders are compiled each start.
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

bool ProgramFolders::Apply() {
    GuardShaderCache();
    const std::filesystem::path data = DataFolder();
    std::error_code ec;
    // Tested before either root is set, so a failed call leaves both roots untouched.
    if (data.empty() || !std::filesystem::is_directory(data / "resources", ec)) {
        engine::Log::Error("quorvane: no resources folder in " + (data / "resources").string());
        return false;
    }
    engine::Resources::SetRoot(data / "resources");
    InternalFileHandle::SetPackedAssetsRoot((data / "assets").string());
    return true;
}

} // namespace qv
