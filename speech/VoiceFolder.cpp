/*
 * Deletes a voice's folder only after checking that it lies below a known content root. The folder
 * and the roots are made canonical first, since the comparison looks at path text alone and would
 * be misled by links or "..". The first root that contains the folder decides the result.
 */
#include "speech/VoiceFolder.h"

#include "engine/Log.h"
#include "host/files/FilePaths.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ContentRoots() {
    std::vector<fs::path> roots;
    for (auto* getter : {&FilePaths::LocalVoicesPath, &FilePaths::LocalBuiltInVoicesPath, &FilePaths::LocalContentPath,
                         &FilePaths::LocalLanguagesPath}) {
        // One try per root, so a getter that throws costs only its own root.
        try {
            std::error_code ec;
            const fs::path root = fs::weakly_canonical(getter(), ec);
            if (!ec && !root.empty()) roots.push_back(root);
        } catch (const std::logic_error&) {
            // No save path yet: nothing can be installed there.
        }
    }
    return roots;
}

// Whether `inner` is strictly below `outer`.
bool StrictlyInside(const fs::path& inner, const fs::path& outer) {
    // For the root /v, /v/a gives "a" and passes, while /v itself gives "." and /w gives "../w",
    // which both fail; empty means that no relative path exists.
    const fs::path relative = inner.lexically_relative(outer);
    if (relative.empty() || relative == ".") return false;
    return *relative.begin() != "..";
}

} // namespace

bool VoiceFolder::DeleteFolderOf(const std::string& filePath) {
    if (filePath.empty()) return false;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::path(filePath), ec).parent_path();
    if (ec || folder.empty() || !fs::is_directory(folder, ec)) return false;
    for (const auto& root : ContentRoots()) {
        if (!StrictlyInside(folder, root)) continue;
        // A failure midway can leave the folder partly emptied.
        fs::remove_all(folder, ec);
        if (ec) {
            engine::Log::Warning("Cannot delete the voice folder " + folder.string() + ": " + ec.message());
            return false;
        }
        return true;
    }
    engine::Log::Warning("Not deleting " + folder.string() + ": it is not a voice's own folder");
    return false;
}

} // namespace qv
