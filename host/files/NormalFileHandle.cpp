/*
 * Answers size, time and existence queries about one local path by asking the file system on each
 * call, so results follow changes on disk. The handle itself keeps only the path and the
 * pre-installed flag. Failed queries give zero or false and a failed open gives null, whereas
 * Delete lets a file-system error throw.
 */
#include "host/files/NormalFileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

FileTime FromTimestamp(std::int64_t seconds, std::uint32_t nanoseconds) {
    // The parts are added in nanoseconds before the cast to FileTime's own tick: 2 s and 500000000
    // ns make 2.5 s after the epoch.
    return FileTime(std::chrono::duration_cast<FileTime::duration>(std::chrono::seconds(seconds) +
                                                                    std::chrono::nanoseconds(nanoseconds)));
}

bool IsFile(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

} // namespace

NormalFileHandle::NormalFileHandle(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // Normalising works on the text alone: "/a/b/../c" becomes "/a/c" without looking at links. If
    // no absolute path can be formed, the path is kept as given.
    path_ = (ec ? path : absolute).lexically_normal();
}

FileTime NormalFileHandle::CreationTimeOf(const fs::path& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &info) != 0) return {};
    // Not every file system records a birth time; the change time is the closest stand-in.
    const auto& when = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
    return FromTimestamp(when.tv_sec, when.tv_nsec);
}

FileTime NormalFileHandle::LastWriteTimeOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return FromTimestamp(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
}

FileTime NormalFileHandle::CreationTime() const { return CreationTimeOf(path_); }
FileTime NormalFileHandle::LastWriteTime() const { return LastWriteTimeOf(path_); }
std::string NormalFileHandle::Extension() const { return ExtensionOf(Name()); }
std::string NormalFileHandle::Name() const { return path_.filename().string(); }
std::string NormalFileHandle::NameWithoutExtension() const { return WithoutExtension(Name()); }

std::int64_t NormalFileHandle::Length() const {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    // An empty file gives 0 too, so Exists is needed to tell it from a missing one.
    return ec ? 0 : static_cast<std::int64_t>(size);
}

bool NormalFileHandle::Exists() const { return IsFile(path_); }

void NormalFileHandle::Delete() {
    // The test follows a link, but remove takes away the link itself and not its target. A link
    // without a target fails the test and stays.
    if (IsFile(path_)) fs::remove(path_);
}

std::unique_ptr<Stream> NormalFileHandle::GetFileStream(FileMode mode) {
    try {
        return std::make_unique<FileStream>(path_.string(), mode);
    } catch (const std::exception& e) {
        LogOpenFailure(FullName(), e);
        return nullptr;
    }
}

std::optional<std::string> NormalFileHandle::GetText() {
    if (!Exists()) return std::nullopt;
    return ReadAllText(*this);
}

} // namespace qv
