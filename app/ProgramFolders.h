#pragma once
// Where the program's read-only data lives: beside its executable, in ../share/quorvane
// (resources/, ui/ and assets/), both in the build tree and in an installed tree. Nothing of the
// source tree is looked up, so an installed program runs from anywhere.
#include <cstdint>
#include <filesystem>

namespace qv {

class ProgramFolders {
public:
    // <folder of the executable>/../share/quorvane.
    static std::filesystem::path DataFolder();
    // The program's executable, "quorvane" in the executable's folder (for a test binary beside
    // it, the program's); empty when there is none. Films are recorded in segments by it.
    static std::filesystem::path ProgramFile();
    // Points the built-in resources and the packed assets there. False (logged) when the folder
    // has no resources.
    // Also turns the graphics driver's shader cache off when its folder has less than
    // SHADER_CACHE_MIN_FREE bytes free: the driver maps the cache file, and a write to it on a
    // full disk kills the program.
    static bool Apply();
    static constexpr std::uintmax_t SHADER_CACHE_MIN_FREE = 64u * 1024u * 1024u;
    // The graphics driver's shader cache is off, unless MESA_SHADER_CACHE_DIR or
    // MESA_SHADER_CACHE_DISABLE says otherwise: a disk that fills after start-up must not kill
    // the program through the driver's mapped cache files. Before Apply, which also turns a cache
    // asked for off on a disk already short.
    static void KeepShaderCache();
};

} // namespace qv
