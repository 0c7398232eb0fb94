#pragma once
// Where the program's read-only data lives: beside its executable, in ../share/quorvane
// (resources/, ui/ and assets/), both in the build tree and in an installed tree. Nothing of the
// source tree is looked up, so an installed program runs from anywhere.
#include <filesystem>

namespace qv {

class ProgramFolders {
public:
    // <folder of the executable>/../share/quorvane.
    static std::filesystem::path DataFolder();
    // Points the built-in resources and the packed assets there. False (logged) when the folder
    // has no resources.
    static bool Apply();
};

} // namespace qv
