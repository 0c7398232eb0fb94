/*
 * Lists, finds, creates and deletes files and folders below one root folder. Names relative to the
 * root go through Resolve, which checks the text, joins it to the root and asks IsInsideRoot;
 * DeleteFile takes a full path and asks IsInsideRoot directly. Refusals end in an empty result or,
 * in CreateFile, an exception, while errors from the file system itself during listing, creating
 * or deleting can throw.
 */
#include "host/files/NormalFileWrapper.h"

#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"
#include "native/Jni.h"

#include <algorithm>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Absolute, with links resolved as far as the path exists, without a trailing empty part.
std::optional<fs::path> Settled(const fs::path& path) {
    std::error_code ec;
    fs::path result = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return std::nullopt;
    // A trailing slash leaves an empty last part. Kept on the root "/data/store/", it would be
    // compared with the "a" of "/data/store/a" and make that file look outside.
    if (result.has_relative_path() && result.filename().empty()) result = result.parent_path();
    return result;
}

void Refused(const char* operation, const std::string& name) {
    engine::Log::Error(std::string("NormalFileWrapper: refused the name \"") + name + "\" in " + operation);
}

} // namespace

NormalFileWrapper::NormalFileWrapper(std::string rootPath) : rootPath(std::move(rootPath)) {}

bool NormalFileWrapper::IsInsideRoot(const fs::path& path) const {
    const auto root = Settled(rootPath);
    const auto full = Settled(path);
    if (!root || !full) return false;
    // Whole path parts are compared, not characters: with root "/data/store", the path
    // "/data/store2/a" differs at the third name and is outside. The root itself counts as inside.
    auto [r, f] = std::mismatch(root->begin(), root->end(), full->begin(), full->end());
    return r == root->end();
}

std::optional<fs::path> NormalFileWrapper::Resolve(const std::string& relative, const char* operation) const {
    if (!relative.empty() && !IsSafeRelativePath(relative)) {
        Refused(operation, relative);
        return std::nullopt;
    }
    fs::path joined = relative.empty() ? fs::path(rootPath) : fs::path(rootPath) / relative;
    joined = joined.lexically_normal();
    if (!IsInsideRoot(joined)) {
        Refused(operation, relative);
        return std::nullopt;
    }
    // The joined path is returned, not the one with links resolved, so handles keep the name the
    // caller used.
    return joined;
}

void NormalFileWrapper::RequestFiles(const std::string&, const std::string&, float, FileListCallback OnRequestComplete) {
    if (OnRequestComplete) OnRequestComplete({});
}

void NormalFileWrapper::DownloadFiles(const std::vector<std::string>&, float, FileListCallback OnDownloadComplete) {
    if (OnDownloadComplete) OnDownloadComplete({});
}

void NormalFileWrapper::DeleteFile(const std::string& path) {
    if (path.empty() || !IsInsideRoot(path)) {
        Refused("DeleteFile", path);
        return;
    }
    std::error_code ec;
    // The link itself is examined, not its target, so a link inside the root whose target is gone
    // can still be deleted. Missing paths and folders are passed over without a log entry.
    const auto status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status)) return;
    fs::remove(path);
}

void NormalFileWrapper::Sync(const std::string&) {
    engine::Log::Info("No meaningful sync action can be taken using: NormalFileWrapper");
}

std::vector<FileHandlePtr> NormalFileWrapper::ListFiles(const std::string& folder, const std::string& filter) {
    std::vector<FileHandlePtr> found;
    const auto path = Resolve(folder, "ListFiles");
    std::error_code ec;
    if (!path || !fs::is_directory(*path, ec)) return found;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(*path)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec) || !MatchesWildcard(name, filter)) continue;
        // A link that leads out of the store is not one of its files.
        if (entry.is_symlink(ec) && !IsInsideRoot(entry.path())) continue;
        files.push_back(entry.path());
    }
    // Directory iteration has no defined order, so the names are sorted here. The comparison is by
    // byte: "B.txt" comes before "a.txt".
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const auto& file : files) found.push_back(std::make_shared<NormalFileHandle>(file));
    return found;
}

FileHandlePtr NormalFileWrapper::FindFile(const std::string& folder, const std::string& fileName) {
    // The name is checked apart from the folder, since once they are joined a slash inside it
    // would look like one more folder level.
    if (!IsSafeRelativePath(fileName, false)) {
        Refused("FindFile", fileName);
        return nullptr;
    }
    const auto path = Resolve(folder.empty() ? fileName : folder + "/" + fileName, "FindFile");
    if (!path) return nullptr;
    auto handle = std::make_shared<NormalFileHandle>(*path);
    return handle->Exists() ? handle : nullptr;
}

FileHandlePtr NormalFileWrapper::CreateFile(const std::string& name) {
    // Resolve maps an empty name to the root, which is no file, so an empty name is ruled out
    // first.
    const auto path = name.empty() ? std::nullopt : Resolve(name, "CreateFile");
    if (!path) throw std::invalid_argument("Not a file name inside the store: " + name);
    return std::make_shared<NormalFileHandle>(*path);
}

std::optional<std::string> NormalFileWrapper::CreateDirectory(const std::string& name) {
    const auto path = name.empty() ? std::nullopt : Resolve(name, "CreateDirectory");
    if (!path) return std::nullopt;
    // Missing parent folders are made as well, and a folder that already exists counts as success.
    fs::create_directories(*path);
    std::error_code ec;
    if (!fs::is_directory(*path, ec)) return std::nullopt;
    return path->string();
}

std::optional<std::string> NormalFileWrapper::DeleteDirectory(const std::string& name) {
    // An empty name would resolve to the root and the whole store would be removed below.
    if (name.empty()) {
        Refused("DeleteDirectory", name);
        return std::nullopt;
    }
    const auto path = Resolve(name, "DeleteDirectory");
    std::error_code ec;
    // Because links are not followed, a link to a folder gives none here and its target keeps its
    // contents.
    if (!path || !fs::is_directory(fs::symlink_status(*path, ec))) return std::nullopt;
    fs::remove_all(*path);
    return path->string();
}

// Both calls act on the calling thread, so an attach and its detach belong on the same thread.
void NormalFileWrapper::AttachState() { native::Jni::AttachCurrentThread(); }
void NormalFileWrapper::DetachState() { native::Jni::DetachCurrentThread(); }

bool NormalFileWrapper::MatchesWildcard(std::string_view name, std::string_view pattern) {
    // Greedy match with backtracking to the last star.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // The last star takes one more character and the rest is tried again. For "a.b.txt"
            // and "*.txt", the "." at index 1 matches but "b" is not "t", so the star grows until
            // ".txt" lines up at index 3.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over means the name was too short: "ab" against "abc" stops at the "c" and
    // fails.
    return p == pattern.size();
}

} // namespace qv
