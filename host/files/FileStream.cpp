/*
 * Implements a buffered stdio stream over a descriptor opened with exact flags. Create and
 * Truncate write to a staging file, which Close flushes, syncs and renames over the target; the
 * other modes work on the target directly. Each operation first checks that the file is open, and
 * reads and writes pass through SwitchTo to keep stdio's direction rules. A write error sets
 * failed_, which makes Close drop the staging file instead of committing it.
 */
#include "host/files/FileStream.h"

#include "engine/Guid.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// A full disk is said in the words the page shows.
[[noreturn]] void ThrowIo(const std::string& what, int error) {
    // An exhausted quota counts as a full disk.
    if (error == ENOSPC || error == EDQUOT) throw IOException("Not enough disk space: " + what);
    throw IOException(what + ": " + ErrorText(error));
}

int OpenOrThrow(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) ThrowIo("Unable to open " + path, errno);
    return fd;
}

// Opening a folder for reading only succeeds, so the type has to be checked afterwards. The
// descriptor is closed here because a throwing constructor runs no destructor.
void RefuseDirectory(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw IOException("Unable to open " + path + ": it is a folder");
    }
}

} // namespace

const char* FileModeName(FileMode mode) {
    switch (mode) {
    case FileMode::CreateNew: return "CreateNew";
    case FileMode::Create: return "Create";
    case FileMode::Open: return "Open";
    case FileMode::OpenOrCreate: return "OpenOrCreate";
    case FileMode::Truncate: return "Truncate";
    case FileMode::Append: return "Append";
    }
    return "Unknown";
}

void Stream::Write(const std::string& bytes) {
    Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void Stream::CheckRange(std::size_t size, std::size_t offset, std::size_t count) {
    // Subtracting instead of adding keeps huge values from wrapping round. Size 10, offset 8,
    // count 3 throws, since 3 > 2; offset 10 with count 0 passes.
    if (offset > size || count > size - offset) {
        throw std::out_of_range("Offset and count exceed the buffer: " + std::to_string(offset) + " + " +
                                std::to_string(count) + " > " + std::to_string(size));
    }
}

FileStream::FileStream(const std::string& path, FileMode mode) : path_(path), mode_(mode) {
    int fd = -1;
    const char* stdioMode = "r+b";
    canRead_ = true;
    canWrite_ = true;
    switch (mode) {
    case FileMode::Open:
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        // Only a refusal of write access leads to the read-only retry; a missing file or any other
        // error is thrown.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            fd = OpenOrThrow(path, O_RDONLY);
            canWrite_ = false;
            stdioMode = "rb";
        } else if (fd < 0) {
            ThrowIo("Unable to open " + path, errno);
        }
        break;
    case FileMode::OpenOrCreate: fd = OpenOrThrow(path, O_RDWR | O_CREAT); break;
    case FileMode::CreateNew: fd = OpenOrThrow(path, O_RDWR | O_CREAT | O_EXCL); break;
    case FileMode::Append:
        fd = OpenOrThrow(path, O_WRONLY | O_CREAT | O_APPEND);
        canRead_ = false;
        stdioMode = "ab";
        break;
    case FileMode::Create:
    case FileMode::Truncate: {
        struct stat target {};
        const bool exists = ::stat(path.c_str(), &target) == 0;
        // Truncate needs an existing target, while Create accepts a missing one.
        if (!exists && mode == FileMode::Truncate) ThrowIo("Unable to truncate " + path, errno);
        if (exists && S_ISDIR(target.st_mode)) throw IOException("Unable to open " + path + ": it is a folder");
        // The new content goes to a file in the same folder, so the final rename stays on one
        // file system and is atomic.
        const std::filesystem::path full(path);
        // A bare name such as "a.txt" has no parent, so its staging file becomes "./.a.txt.", 12
        // characters of a new Guid and ".tmp".
        const std::string folder = full.has_parent_path() ? full.parent_path().string() : std::string(".");
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
            std::string candidate = folder + "/." + full.filename().string() + "." +
                                    engine::Guid::NewGuid().ToString('N').substr(0, 12) + ".tmp";
            // O_EXCL makes a taken name fail with EEXIST instead of reusing another writer's file;
            // the loop then tries a new name, up to eight times.
            fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                stagingPath_ = std::move(candidate);
            } else if (errno != EEXIST) {
                ThrowIo("Unable to write " + path, errno);
            }
        }
        if (fd < 0) ThrowIo("Unable to write " + path, EEXIST);
        // The rename puts a new file in the target's place, so the old permission bits are carried
        // over first. A failure here is ignored.
        if (exists) (void)::fchmod(fd, target.st_mode & 07777);
        break;
    }
    default: throw std::invalid_argument("Unknown file mode");
    }
    RefuseDirectory(fd, path);
    file_ = ::fdopen(fd, stdioMode);
    if (!file_) {
        // Saved before the cleanup calls, which may change errno.
        const int error = errno;
        ::close(fd);
        DropStaging();
        ThrowIo("Unable to open " + path, error);
    }
    // Has to come before any other operation on the stream.
    std::setvbuf(file_, nullptr, _IOFBF, 4096);
}

// Without a Close the staging file is removed and the target keeps its old content. In the other
// modes fclose still writes out the buffer, but errors go unseen.
FileStream::~FileStream() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    DropStaging();
}

void FileStream::DropStaging() {
    if (stagingPath_.empty()) return;
    ::unlink(stagingPath_.c_str());
    stagingPath_.clear();
}

std::FILE* FileStream::Require(const char* what) const {
    if (!file_) throw IOException(std::string("Cannot ") + what + " a closed file: " + path_);
    return file_;
}

// Reads errno before anything else can change it. Marking the stream failed stops a later Close
// from committing partial content.
void FileStream::Fail(const std::string& what) {
    const int error = errno;
    failed_ = true;
    ThrowIo(what + " " + path_, error);
}

void FileStream::SwitchTo(bool writing) {
    if (writing_ == writing) return;
    // stdio needs a flush or a seek between reading and writing.
    if (writing_) {
        if (std::fflush(file_) != 0) Fail("Unable to write");
    } else if (mode_ != FileMode::Append) {
        if (::fseeko(file_, 0, SEEK_CUR) != 0) ThrowIo("Unable to seek in " + path_, errno);
    }
    writing_ = writing;
}

std::int64_t FileStream::Length() {
    std::FILE* f = Require("measure");
    // fstat does not see buffered bytes: with 10 bytes on disk and 5 in the buffer it would report
    // 10 instead of 15.
    if (writing_ && std::fflush(f) != 0) Fail("Unable to write");
    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0) ThrowIo("Unable to measure " + path_, errno);
    return st.st_size;
}

std::int64_t FileStream::Position() {
    const off_t position = ::ftello(Require("query"));
    if (position < 0) ThrowIo("Unable to query the position in " + path_, errno);
    return position;
}

void FileStream::SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }

std::size_t FileStream::Read(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t count) {
    CheckRange(buffer.size(), offset, count);
    std::FILE* f = Require("read");
    if (!canRead_) throw NotSupportedException("Stream does not support reading");
    SwitchTo(false);
    const std::size_t n = std::fread(buffer.data() + offset, 1, count, f);
    if (n < count && std::ferror(f)) {
        const int error = errno;
        // Clears the sticky error flag, so that a later short read at the end is not taken for
        // this failure.
        std::clearerr(f);
        ThrowIo("Unable to read " + path_, error);
    }
    return n;
}

void FileStream::Write(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t count) {
    CheckRange(buffer.size(), offset, count);
    std::FILE* f = Require("write");
    if (!canWrite_) throw NotSupportedException("Stream does not support writing");
    SwitchTo(true);
    if (count > 0 && std::fwrite(buffer.data() + offset, 1, count, f) != count) Fail("Unable to write");
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::FILE* f = Require("seek");
    if (!CanSeek()) throw NotSupportedException("Stream does not support seeking");
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    // Flushing separately lets a write error mark the stream failed, instead of surfacing as a
    // plain seek error.
    if (writing_ && std::fflush(f) != 0) Fail("Unable to write");
    if (::fseeko(f, offset, whence) != 0) ThrowIo("Unable to seek in " + path_, errno);
    // The seek itself satisfies stdio's switch rule, so a read may follow without another flush.
    writing_ = false;
    return Position();
}

void FileStream::SetLength(std::int64_t length) {
    std::FILE* f = Require("resize");
    if (!canWrite_ || !CanSeek()) throw NotSupportedException("Stream does not support resizing");
    // Bytes left in the buffer would be written after the resize and could grow the file again.
    if (std::fflush(f) != 0) Fail("Unable to write");
    if (::ftruncate(::fileno(f), length) != 0) ThrowIo("Unable to resize " + path_, errno);
}

void FileStream::Flush() {
    std::FILE* f = Require("flush");
    if (writing_ && std::fflush(f) != 0) Fail("Unable to write");
}

// Has an effect only while a staging file is pending; in the other modes the bytes go straight to
// the target and cannot be taken back.
void FileStream::Discard() {
    if (!stagingPath_.empty()) failed_ = true;
}

void FileStream::Close() {
    if (!file_) return;
    std::FILE* f = file_;
    // Cleared first, so that neither a second Close nor the destructor closes the file again, even
    // if this call throws.
    file_ = nullptr;
    if (stagingPath_.empty()) {
        const bool flushed = std::fflush(f) == 0;
        const int error = errno;
        const bool closed = std::fclose(f) == 0;
        if (!flushed || !closed) ThrowIo("Unable to write " + path_, flushed ? errno : error);
        return;
    }
    if (failed_) {
        std::fclose(f);
        DropStaging();
        return;
    }
    int error = 0;
    // The data is synced before the rename, so that a crash cannot leave the target's name on
    // content that never reached the disk.
    if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) error = errno;
    if (std::fclose(f) != 0 && error == 0) error = errno;
    // Runs only when flush, sync and close all succeeded; otherwise the target is untouched and
    // the staging file is dropped.
    if (error == 0 && ::rename(stagingPath_.c_str(), path_.c_str()) != 0) error = errno;
    if (error != 0) {
        DropStaging();
        ThrowIo("Unable to write " + path_, error);
    }
    stagingPath_.clear();
}

} // namespace qv
