/*
 * Runs HttpRequest against a small server on the loopback address, so no outside network is
 * needed. Each test starts its own Peer, builds a request, sends it and polls with Wait until it
 * finishes. The tests cover answers kept in memory, answers written to a file, failures that must
 * leave no file behind, and the destruction of a request still in flight.
 */
#include "engine/HttpRequest.h"

#include <httplib.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A loopback server with a few fixed answers.
class Peer {
public:
    Peer() {
        server_.Get("/text", [](const httplib::Request& req, httplib::Response& res) {
            // The answer echoes a query parameter and a header, so one body check proves that both
            // arrived.
            res.set_content("hello " + req.get_param_value("who") + " " + req.get_header_value("X-Test"), "text/plain");
        });
        server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        // Answers only when the peer goes (or after half a minute): a request that waited for it
        // would be plain to see.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The limit keeps a handler from running forever if going_ is never set.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!going_.load() && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            res.set_content("late", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'x'), "application/octet-stream");
        });
        // Binding happens before the thread starts, so port_ is known and fixed by the time Url is
        // used.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Listening blocks until the server is stopped, so it needs a thread of its own; the
        // constructor then waits until the server runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Peer() {
        // The flag is raised before stopping, so a handler waiting in /slow leaves within about 5
        // ms. Otherwise shutdown could take as long as that handler's 30 second limit.
        going_.store(true);
        server_.stop();
        // A std::thread that is still joinable when destroyed ends the program, so the join is
        // required.
        thread_.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    std::atomic<bool> going_{false};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Gives up after 20 seconds so that a stuck request fails the test instead of hanging it. The
// fatal assertion returns from this function only; the calling test goes on.
void Wait(engine::HttpRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(request.IsDone());
}

// The process id keeps test processes running at the same time from sharing a file.
fs::path TempFile(const std::string& name) {
    return fs::temp_directory_path() / ("qv_http_" + std::to_string(::getpid()) + "_" + name);
}

TEST(HttpRequestTest, GetAndPostAnswerInMemory) {
    Peer peer;
    auto get = engine::HttpRequest::Get(peer.Url("/text?who=you"));
    get->SetHeader("X-Test", "42");
    EXPECT_FALSE(get->IsDone());
    get->Send();
    Wait(*get);
    EXPECT_TRUE(get->Succeeded()) << get->Error();
    EXPECT_EQ(get->StatusCode(), 200);
    EXPECT_EQ(get->Body(), "hello you 42");

    // Fields keep the order given, z before a, and are percent-encoded: a space becomes %20 and
    // not a plus sign, and ü becomes its two UTF-8 bytes, %C3%BC.
    auto post = engine::HttpRequest::PostForm(peer.Url("/form"), {{"z", "last?"}, {"a b", "x&y=1"}, {"m", "ü"}});
    post->Send();
    Wait(*post);
    EXPECT_TRUE(post->Succeeded()) << post->Error();
    EXPECT_EQ(post->Body(), "application/x-www-form-urlencoded|z=last%3F&a%20b=x%26y%3D1&m=%C3%BC");
}

TEST(HttpRequestTest, FailuresReportAnErrorAndLeaveNoBodyFile) {
    Peer peer;
    struct Case {
        const char* what;
        std::string url;
        double timeout;
        std::size_t limit;
    };
    // The limit row asks for 1000 bytes of a 100000 byte answer, and the time-out row waits 0.3
    // seconds for a handler that may hold on for 30. The other rows fail through the status, the
    // connection or the scheme.
    const std::vector<Case> cases = {
        {"HTTP error status", peer.Url("/missing"), 10.0, 1u << 20},
        {"time-out", peer.Url("/slow"), 0.3, 1u << 20},
        {"body over the limit", peer.Url("/big"), 10.0, 1000},
        {"nobody listening", "http://127.0.0.1:1/none", 10.0, 1u << 20},
        {"scheme not allowed", "file:///etc/hostname", 10.0, 1u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = TempFile("failure");
        auto request = engine::HttpRequest::Get(c.url);
        request->SetTimeout(c.timeout);
        request->SetMaxBodyBytes(c.limit);
        request->SetDownloadFile(file.string());
        const auto start = std::chrono::steady_clock::now();
        request->Send();
        Wait(*request);
        EXPECT_FALSE(request->Succeeded());
        EXPECT_FALSE(request->Error().empty());
        EXPECT_FALSE(fs::exists(file));
        // Five seconds is below the 10 second time-out of the other rows, so a case that failed
        // only by timing out would be caught.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(HttpRequestTest, ABodyFileHoldsTheAnswer) {
    Peer peer;
    const fs::path file = TempFile("big");
    auto request = engine::HttpRequest::Get(peer.Url("/big"));
    request->SetDownloadFile(file.string());
    request->Send();
    Wait(*request);
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    // With a download file set, the body goes to the file and the in-memory copy stays empty.
    EXPECT_TRUE(request->Body().empty());
    EXPECT_EQ(fs::file_size(file), 100000u);
    // Counted as it arrived: the CRC-32 and the progress of the whole body.
    const std::string body(100000, 'x');
    EXPECT_EQ(request->BodyCrc32(), crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    EXPECT_EQ(request->BytesReceived(), 100000u);
    EXPECT_EQ(request->Progress(), 1.f);
    fs::remove(file);
}

TEST(HttpRequestTest, DestroyingARunningRequestAbortsIt) {
    Peer peer;
    const auto start = std::chrono::steady_clock::now();
    {
        auto request = engine::HttpRequest::Get(peer.Url("/slow"));
        request->Send();
        // The pause gives the request time to reach the server, so that it is running when the
        // scope ends and destroys it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The peer is still alive here and has not released /slow, so only an abort can finish well
    // before the handler's 30 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "waited for the answer";
}

} // namespace
