/*
 * Runs helper programs through posix_spawn and collects their exit through waitpid. FindOnPath
 * yields the kind of absolute path that Start insists on, and Start returns a pid that the caller
 * still owes to Wait or Poll, because an ended child stays a zombie until it is reaped. Input is
 * written over a socket pair before Start returns, so a returned pid has been fed completely.
 * Nothing is remembered between calls: the pid is the only link.
 */
#include "host/platform/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qv {

namespace {

// Takes the error as an argument because posix_spawn returns its error code, while the other calls
// here leave theirs in errno.
std::system_error Failure(int error, const std::string& what) { return std::system_error(error, std::generic_category(), what); }

// Ties init and destroy to a scope, so the list is also released when Start throws. A copy would
// destroy the same list twice, hence the deleted copy operations.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The deadline is a fixed point in time, so retries after signals and partial writes do not
// stretch the total wait.
void WriteAll(int fd, const std::string& text, std::chrono::steady_clock::time_point deadline) {
    std::size_t written = 0;
    while (written < text.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Also keeps a negative number away from poll, which would take it as "wait for ever". The
        // cast truncates, so 0.4 ms left counts as 0 and times out.
        if (left.count() <= 0) throw Failure(ETIMEDOUT, "the helper program did not read its input");
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw Failure(errno, "waiting for the helper program");
        }
        if (ready == 0) continue;
        // A socket rather than a pipe: a helper that quits early gives EPIPE, not a SIGPIPE.
        const ssize_t n = ::send(fd, text.data() + written, text.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        // MSG_DONTWAIT can still report EAGAIN after poll announced room; going round again waits
        // within the same deadline.
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            throw Failure(errno, "feeding the helper program");
        }
        // send may accept only a part: after 4096 of 10000 bytes the next call starts at offset
        // 4096 with 5904 left.
        written += static_cast<std::size_t>(n);
    }
}

} // namespace

std::optional<std::string> ChildProcess::FindOnPath(const std::string& name) {
    // An empty name would turn each candidate into the folder itself, and X_OK succeeds on a
    // searchable folder.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // Without a further colon, find gives npos and min turns it into the end of the text. For
        // "/a:/b" the entries are 0 to 2 and 3 to 5; start then becomes 6 and the loop ends.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        // Only absolute folders: an empty or relative entry would pick up the working folder.
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

pid_t ChildProcess::Start(const std::vector<std::string>& argv, const std::optional<std::string>& input,
                          std::chrono::milliseconds timeout) {
    // posix_spawn does not search PATH, so a bare name would be looked up in the working folder.
    if (argv.empty() || argv[0].empty() || argv[0].front() != '/') {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "a helper program needs a full path");
    }
    // The pointers borrow from the strings in argv, which outlive the spawn call; the closing null
    // marks the end of the vector.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int sockets[2] = {-1, -1};
    // Close-on-exec keeps both ends out of other children. One that inherited sockets[0] would
    // hold the stream open and this helper would not see the end of its input.
    if (input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        throw Failure(errno, "creating the helper program's input");
    }
    // The child carries these actions out in the order they are added, so sockets[1] must be
    // duplicated to 0 before everything from 3 upwards is closed.
    FileActions actions;
    if (input) {
        posix_spawn_file_actions_adddup2(actions.Get(), sockets[1], 0);
    } else {
        posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
    // Only the three standard descriptors go over, whatever was opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);

    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0].c_str(), actions.Get(), nullptr, args.data(), environ);
    // While this process still held the child's end, a helper that quit would not cause EPIPE and
    // the write would drag on until the timeout.
    if (input) ::close(sockets[1]);
    if (error != 0) {
        if (input) ::close(sockets[0]);
        throw Failure(error, "starting " + argv[0]);
    }
    // Closing sockets[0] afterwards is what ends the helper's stdin; an empty input writes nothing
    // and ends it at once.
    if (input) {
        // The caller does not get the pid when feeding fails, so the child has to be killed and
        // reaped here.
        try {
            WriteAll(sockets[0], *input, std::chrono::steady_clock::now() + timeout);
        } catch (...) {
            ::close(sockets[0]);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw;
        }
        ::close(sockets[0]);
    }
    return pid;
}

// waitpid has no timeout, so this asks every 5 ms. The status is checked before the deadline, so
// even a zero timeout collects a child that has already ended.
std::optional<int> ChildProcess::Wait(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Exit statuses run from 0 to 255, so -1 cannot be mistaken for one. Once a value has come back
// the pid is spent and must be dropped, as the system may give it to another process.
std::optional<int> ChildProcess::Poll(pid_t pid) {
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) return std::nullopt;
    if (done < 0) return -1; // not ours, or reaped already
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace qv
