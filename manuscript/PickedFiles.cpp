/*
 * Deletes a picked file only after its resolved path proves to lie below the cache folder; a path
 * that fails a check is left without a word.
 */
#include "manuscript/PickedFiles.h"

#include "engine/Log.h"
#include "host/files/FilePaths.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

void PickedFiles::Release(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    const fs::path cache = fs::weakly_canonical(FilePaths::TemporaryCachePath(), ec);
    if (ec || cache.empty()) return;
    const fs::path file = fs::weakly_canonical(path, ec);
    if (ec) return;
    // Compares whole path parts: with cache /tmp/c, /tmp/c/a.png is inside, while /tmp/c2/a.png
    // and /tmp/c itself are not.
    const auto inside = [&cache](const fs::path& candidate) {
        const auto [end, at] = std::mismatch(cache.begin(), cache.end(), candidate.begin(), candidate.end());
        return end == cache.end() && at != candidate.end();
    };
    if (!inside(file) || !fs::is_regular_file(fs::symlink_status(file, ec))) return;
    fs::remove(file, ec);
    if (ec) {
        engine::Log::Warning("The picked file " + file.string() + " could not be removed: " + ec.message());
        return;
    }
    // The folder it was put in, when nothing else is in it.
    const fs::path folder = file.parent_path();
    // For a file directly in the cache the folder is the cache itself, which fails this test and
    // stays.
    if (inside(folder) && fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
}

} // namespace qv
