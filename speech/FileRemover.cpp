#include "speech/FileRemover.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

// Closes the descriptors handed to it, in order; ends with the process, closing what is left.
class Closer {
public:
    ~Closer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        for (const int fd : fds_) ::close(fd);
    }

    // False when no thread could be started: the caller closes the descriptor itself.
    bool Hand(int fd) {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        fds_.push_back(fd);
        wake_.notify_one();
        return true;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The time limit only bounds each wait; an idle closer keeps waiting.
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || !fds_.empty(); });
            while (!fds_.empty()) {
                const int fd = fds_.front();
                fds_.pop_front();
                lock.unlock();
                ::close(fd);
                lock.lock();
            }
            if (stopping_) return;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<int> fds_;
    bool stopping_ = false;
    std::thread thread_;
};

Closer& TheCloser() {
    static Closer closer;
    return closer;
}

} // namespace

bool FileRemover::Remove(const std::string& path) {
    if (path.empty()) return false;
    // Only a regular file is held open; anything else is removed as it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat status {};
    const bool held = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (fd >= 0 && !held) ::close(fd);
    const bool removed = ::unlink(path.c_str()) == 0;
    if (held && !TheCloser().Hand(fd)) ::close(fd);
    return removed;
}

} // namespace qv
