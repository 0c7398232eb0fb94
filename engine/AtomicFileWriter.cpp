/*
 * Writes to a randomly named temporary beside the target with POSIX calls and renames it over the
 * target at the end. Open, Write and Commit run in that order; Write and Commit open the temporary
 * themselves if that has not happened yet. A failing step goes through Fail, which records the
 * errno, removes the temporary and leaves the writer refusing further work. One fault hook is
 * shared by all writers behind a mutex.
 */
#include "engine/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

// A function-local static is built on first use, so a hook set during another file's static
// initialization still finds its mutex.
std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}

AtomicFileWriter::FaultHook& Hook() {
    static AtomicFileWriter::FaultHook hook;
    return hook;
}

// Copies the hook under the lock but calls it outside, so a hook may itself call
// SetFaultHookForTesting without a deadlock.
int InjectedFault(AtomicFileWriter::Step step, const std::filesystem::path& target) {
    AtomicFileWriter::FaultHook hook;
    {
        std::lock_guard lock(HookMutex());
        hook = Hook();
    }
    return hook ? hook(step, target) : 0;
}

std::string RandomPart() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // sizeof counts the terminating NUL, so the last index is 37 - 2 = 35, the digit 9.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string out(8, 'x');
    for (char& c : out) c = kChars[pick(generator)];
    return out;
}

// The rename lasts a crash only once the folder's entry is on disk too. Best effort: some file
// systems cannot sync a folder, and the new file is complete either way.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void AtomicFileWriter::SetFaultHookForTesting(FaultHook hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, std::string suffix)
    : target_(std::move(target)), suffix_(std::move(suffix)) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) Discard();
}

bool AtomicFileWriter::OutOfSpace() const { return errorNumber_ == ENOSPC || errorNumber_ == EDQUOT; }

std::string AtomicFileWriter::UserMessage() const { return OutOfSpace() ? std::string(NO_SPACE_MESSAGE) : error_; }

// Returns false in each case, so callers can return its result directly. An error number of 0
// leaves out the strerror text.
bool AtomicFileWriter::Fail(const std::string& what, int errorNumber) {
    failed_ = true;
    errorNumber_ = errorNumber;
    error_ = what + (errorNumber != 0 ? ": " + std::string(std::strerror(errorNumber)) : std::string());
    Discard();
    return false;
}

bool AtomicFileWriter::Open() {
    if (fd_ >= 0) return true;
    if (failed_ || committed_) return false;
    if (const int fault = InjectedFault(Step::Open, target_)) return Fail("cannot create a file beside " + target_.string(), fault);
    const std::filesystem::path folder = target_.parent_path();
    const std::string base = target_.filename().string();
    // O_EXCL makes the name ours; a clash (or a stale file) just draws another one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path candidate = folder / (base + "." + RandomPart() + suffix_);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = candidate;
            return true;
        }
        // Only a name clash is worth another draw; a missing folder or a denied permission would
        // fail the same way each time.
        if (errno != EEXIST) return Fail("cannot create " + candidate.string(), errno);
    }
    return Fail("cannot find a free temporary name beside " + target_.string(), EEXIST);
}

bool AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (failed_ || committed_ || (fd_ < 0 && !Open())) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = size;
    while (left > 0) {
        if (const int fault = InjectedFault(Step::Write, target_)) return Fail("cannot write " + temporary_.string(), fault);
        // write may take fewer bytes than asked: if 4 of 10 are taken, p moves on by 4 and left
        // becomes 6.
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("cannot write " + temporary_.string(), errno);
        }
        // Zero progress would repeat this loop forever, so it is reported as a full disk.
        if (n == 0) return Fail("cannot write " + temporary_.string(), ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    // Committing a writer that was given no bytes still opens the temporary, so the target becomes
    // an empty file.
    if (failed_ || committed_ || (fd_ < 0 && !Open())) return false;
    // A full disk may only show when the data reaches it: sync and close are checked too.
    int fault = InjectedFault(Step::Sync, target_);
    if (fault != 0 || ::fsync(fd_) != 0) return Fail("cannot flush " + temporary_.string(), fault != 0 ? fault : errno);
    fault = InjectedFault(Step::Close, target_);
    const int fd = fd_;
    // Forgotten before the close, so that Discard, reached through Fail, cannot close the same
    // descriptor twice.
    fd_ = -1;
    // close comes first in the condition, so an injected fault still gives the descriptor back.
    if (::close(fd) != 0 || fault != 0) return Fail("cannot close " + temporary_.string(), fault != 0 ? fault : errno);
    fault = InjectedFault(Step::Rename, target_);
    std::error_code ec;
    if (fault == 0) std::filesystem::rename(temporary_, target_, ec);
    if (fault != 0 || ec) {
        return Fail("cannot replace " + target_.string(), fault != 0 ? fault : ec.value());
    }
    committed_ = true;
    // With the name forgotten, a later Discard finds nothing to remove.
    temporary_.clear();
    SyncFolder(target_.parent_path());
    return true;
}

void AtomicFileWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temporary_, ec);
        temporary_.clear();
    }
}

bool AtomicFileWriter::WriteFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                 std::string* error, std::string suffix) {
    AtomicFileWriter writer(target, std::move(suffix));
    if (writer.Open() && writer.Write(bytes) && writer.Commit()) return true;
    if (error) *error = writer.Error();
    return false;
}

} // namespace engine
