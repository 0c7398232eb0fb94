#pragma once
// Removal of an installed voice's own folder.
#include <string>

namespace qv {

class VoiceFolder {
public:
    // Deletes the folder that holds the file, with everything in it, when that folder lies
    // strictly inside one of the local content roots (voices, built-in voices, content,
    // languages); a file directly in a root, or anywhere else, deletes nothing. True when a
    // folder was deleted.
    static bool DeleteFolderOf(const std::string& filePath);
};

} // namespace qv
