/*
 * Routes each GET by the first part of its path and counts it, so that a test can choose how a
 * download behaves through the URL alone. Serve stores bytes by name, and Answer looks them up and
 * picks the way of sending them; a name that was not served gives 404. The test's thread and the
 * server's threads share the two maps under mutex_, while two atomic flags reach answers that are
 * being held. The destructor ends those answers before it waits for the listening thread.
 */
#pragma once
// A loopback HTTP server for download tests: serves files, answers error statuses, sends fewer
// bytes than it announced or other bytes than the file's, stalls until released, or trickles a
// file slowly. It lives on 127.0.0.1 for one test and every wait in it is bounded.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class LoopbackServer {
public:
    // Longest a stalled or trickled answer may hold a server thread.
    static constexpr std::chrono::seconds MAX_HOLD{30};

    LoopbackServer() {
        // The first group is the mode and the second the file's name, which may contain slashes.
        // The same served name is therefore reachable under five paths, each with its own
        // behaviour.
        server_.Get(R"(/(files|truncated|wrong|stall|slow)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            Answer(req.matches[1], req.matches[2], res);
        });
        // Needs no served file: "/status/503" answers 503 with a short text body, and is counted
        // under that whole path.
        server_.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.status = std::stoi(req.matches[1]);
            res.set_content("status", "text/plain");
        });
        // Binding comes before the thread starts, so port_ is already known when Url is first
        // called. The system picks a free port, which lets several servers run side by side.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until the server is stopped, hence a thread of its own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits until the server runs, so that a test's first request does not come too early.
        // After ten seconds the constructor returns regardless, so a server that failed to start
        // shows up as failed requests and not as a hang.
        while (!server_.is_running() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoopbackServer() {
        // The flag goes first: a stalled or slow answer sees it at its next check and gives up.
        // Without it the join below could wait for as long as an answer is held.
        going_.store(true);
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // A second call with the same name replaces the bytes for later requests. An answer already
    // under way keeps the copy it took.
    void Serve(const std::string& name, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(bytes);
    }
    // Built from the iterator range, so zero bytes inside the data are kept.
    void Serve(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        Serve(name, std::string(bytes.begin(), bytes.end()));
    }
    // "/files/a.qcf" -> "http://127.0.0.1:PORT/files/a.qcf"
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Lets stalled answers go on.
    void Release() { released_.store(true); }
    // Takes the path with its mode, such as "/files/a.qcf"; the same file under "/slow/" has a
    // count of its own. Looking up with find leaves the map unchanged for a path that was not
    // requested, which gives 0.
    int Requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }
    int Port() const { return port_; }

private:
    void Count(const std::string& path) {
        std::lock_guard lock(mutex_);
        ++counts_[path];
    }
    // True while a held answer should keep waiting: the server is not being destroyed and less
    // than MAX_HOLD has passed since the given time.
    bool Holding(std::chrono::steady_clock::time_point since) const {
        return !going_.load() && std::chrono::steady_clock::now() - since < MAX_HOLD;
    }

    void Answer(const std::string& mode, const std::string& name, httplib::Response& res) {
        // Counted before the lookup, so a request that ends in 404 counts too. The key is put
        // together again in the form that Requests expects.
        Count("/" + mode + "/" + name);
        std::string bytes;
        {
            std::lock_guard lock(mutex_);
            const auto it = files_.find(name);
            if (it == files_.end()) {
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            }
            // Copied so that the lock ends here. Sending may take seconds, and Serve and Requests
            // must not wait for it.
            bytes = it->second;
        }
        if (mode == "files") {
            res.set_content(bytes, "application/octet-stream");
        } else if (mode == "wrong") {
            // XOR with a non-zero value changes every byte and keeps the length, so a check of the
            // size alone does not notice the difference.
            for (char& c : bytes) c = static_cast<char>(c ^ 0x5a);
            res.set_content(bytes, "application/octet-stream");
        } else if (mode == "truncated") {
            // The full size is announced but only half is sent. For 1000 bytes the first call, at
            // offset 0, writes 500; the next comes with offset 500 and returns false, which ends
            // the transfer early.
            res.set_content_provider(bytes.size(), "application/octet-stream",
                                     [bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false; // the connection drops half-way
                                         sink.write(bytes.data(), bytes.size() / 2);
                                         return true;
                                     });
        } else if (mode == "stall") {
            res.set_content_provider(bytes.size(), "application/octet-stream",
                                     [this, bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // One byte goes out at once, so the client has the
                                         // headers and the start of the body before the stall. The
                                         // next call comes with offset 1 and does the waiting.
                                         if (offset == 0) return sink.write(bytes.data(), 1);
                                         const auto since = std::chrono::steady_clock::now();
                                         while (!released_.load() && Holding(since)) {
                                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                         }
                                         // The loop also ends on timeout or on destruction. Only a
                                         // release sends the rest; otherwise the transfer is
                                         // broken off.
                                         if (!released_.load()) return false;
                                         return sink.write(bytes.data() + offset, bytes.size() - offset);
                                     });
        } else { // slow: small pieces with pauses
            res.set_content_provider(bytes.size(), "application/octet-stream",
                                     [this, bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (going_.load()) return false;
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         // The last piece is whatever remains: 1200 bytes go out
                                         // as 512, 512 and 176, with a pause before each.
                                         const std::size_t piece = std::min<std::size_t>(512, bytes.size() - offset);
                                         return sink.write(bytes.data() + offset, piece);
                                     });
        }
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> going_{false};
    // Not reset once set, so after Release later requests in "stall" mode go through without
    // waiting.
    std::atomic<bool> released_{false};
    // Guards files_ and counts_; mutable because Requests is const and still has to lock.
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, int> counts_;
};

} // namespace qv::test
