/*
 * Prepares an empty folder for one archive input and checks afterwards what the unpacking left.
 * The object must be made before the unpacking, since its constructor clears the scratch folder; a
 * broken rule ends the process through Check.
 */
#include "fuzz/UnpackScratch.h"

#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace qvfuzz {

UnpackScratch::UnpackScratch(const fs::path& folder) : root_(ResetScratch()), folder_(root_ / folder) {
    fs::create_directories(folder_);
    // canonical needs an existing path, so the folder is made first. Links in the path are
    // resolved here just as Inside resolves them.
    base_ = fs::canonical(folder_);
    std::error_code gone;
    fs::remove(ABSOLUTE_NAME, gone);
}

bool UnpackScratch::Inside(const fs::path& path) const {
    std::error_code ec;
    const auto rel = fs::weakly_canonical(path, ec).lexically_relative(base_);
    // With base /s/out, /s/out2 becomes ../out2 and is outside, despite the shared prefix; the
    // base itself gives "." and is inside.
    return !ec && !rel.empty() && *rel.begin() != "..";
}

std::size_t UnpackScratch::CheckOnly(const fs::path& where, std::initializer_list<fs::path> allowed, const std::string& what) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(where)) {
        ++count;
        // Paths are compared as spelled, so allowed entries must be built from the same `where`.
        Check(std::find(allowed.begin(), allowed.end(), entry.path()) != allowed.end(), what + entry.path().string());
    }
    return count;
}

UnpackScratch::Written UnpackScratch::CheckUnpacked(const fs::path& except) const {
    Check(!fs::exists(ABSOLUTE_NAME), "an entry with an absolute name was written where it names");
    Written written;
    for (auto it = fs::recursive_directory_iterator(folder_); it != fs::recursive_directory_iterator(); ++it) {
        // Tested before is_regular_file, which follows links.
        Check(!it->is_symlink(), "a link was unpacked: " + it->path().string());
        if (it->is_regular_file() && it->path() != except) {
            ++written.files;
            written.bytes += static_cast<std::int64_t>(it->file_size());
        }
    }
    return written;
}

} // namespace qvfuzz
