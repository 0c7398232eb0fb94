/*
 * Serves HTTP on loopback from tables held in one State, which the route handlers and the public
 * methods share. The constructor registers the handlers, Start binds a port and runs the listening
 * loop on its own thread, and Stop ends that loop and joins the thread. The tables and counters
 * are read and written under State's mutex, so they can be changed while requests are being
 * answered. Two atomic flags stand outside the mutex because asset handlers poll them while they
 * wait.
 */
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include "engine/Json.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

namespace qv {

struct DovinaPlatformPeer::State {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, std::string> characters;
    std::map<std::string, std::string> thumbnails;
    std::string contents = "{\"isSuccess\":true,\"contents\":[]}";
    std::string contentsEtag = "\"contents-1\"";
    std::map<std::string, std::vector<std::uint8_t>> assets;
    struct Header {
        std::string assetId, url;
        bool headerForm = true;
    };
    std::map<std::string, Header> headers;
    std::map<std::string, std::vector<std::uint8_t>> bundles;
    std::vector<Request> requests;
    std::chrono::milliseconds assetDelay{0};
    std::atomic<bool> stopping{false};
    std::atomic<bool> assetsHeld{false};
    int assetTransfers = 0;
    // Counts asset handlers between their lookup and the end of their wait; sending the bytes
    // comes after and is not included.
    int inFlight = 0;
    int maxInFlight = 0;
    std::map<std::string, int> transfersById;

    // Takes the mutex itself, so a handler must call it before taking its own lock: std::mutex is
    // not recursive. The query is put together again from the parsed parameters as key=value pairs
    // joined by "&".
    void Record(const httplib::Request& request) {
        std::lock_guard lock(mutex);
        std::string query;
        for (const auto& [key, value] : request.params) query += (query.empty() ? "" : "&") + key + "=" + value;
        // The first 10000 requests are kept; later ones are still answered but leave no entry.
        if (requests.size() < 10000) {
            requests.push_back({request.path, query, request.get_header_value("User-Agent"), request.get_header_value("If-None-Match")});
        }
    }
};

namespace {

void Bytes(httplib::Response& response, const std::vector<std::uint8_t>& bytes, const char* type) {
    response.set_content(std::string(bytes.begin(), bytes.end()), type);
}

} // namespace

DovinaPlatformPeer::DovinaPlatformPeer() : state_(std::make_shared<State>()) {
    // The handlers capture a plain pointer. State owns the server and the server owns the
    // handlers, so a shared_ptr in them would form a cycle and State would never be freed.
    auto* state = state_.get();
    auto& server = state->server;
    // Enough workers to see how many transfers a client really keeps open at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.Get(R"(/user/([^/]+))", [state](const httplib::Request& request, httplib::Response& response) {
        state->Record(request);
        const std::string hash = request.matches[1];
        // This failure leaves the HTTP status alone and speaks only through the body. "fail" and
        // "expired" are tested before the table, so a character stored under either name is not
        // served.
        if (hash == "fail") {
            response.set_content(R"({"isSuccess":false,"errorCode":"USER_NOT_FOUND","error":{"code":404,"retry":"3"}})", "application/json");
            return;
        }
        if (hash == "expired") {
            response.status = 401;
            response.set_content(R"({"isSuccess":false,"errorCode":"UNAUTHORIZED"})", "application/json");
            return;
        }
        std::lock_guard lock(state->mutex);
        auto it = state->characters.find(hash);
        if (it == state->characters.end()) {
            response.status = 404;
            response.set_content(R"({"isSuccess":false,"errorCode":"NOT_FOUND"})", "application/json");
            return;
        }
        const auto thumbnail = state->thumbnails.find(hash);
        // The thumbnail goes through Json to be quoted and escaped, whereas the character is
        // spliced in as it stands and so must already be JSON text.
        const std::string picture = thumbnail == state->thumbnails.end() ? std::string() : ", \"thumbnail\": " + engine::Json(thumbnail->second).dump();
        response.set_content("{\"isSuccess\": true, \"character\": " + it->second + picture + "}", "application/json");
    });
    server.Get("/v2/contents", [state](const httplib::Request& request, httplib::Response& response) {
        state->Record(request);
        std::lock_guard lock(state->mutex);
        // Set before the comparison so that the 304 carries the tag too.
        response.set_header("ETag", state->contentsEtag);
        // The whole header text is compared, quotes included, so a client must send the tag back
        // exactly as it got it.
        if (request.get_header_value("If-None-Match") == state->contentsEtag) {
            response.status = 304;
            return;
        }
        response.set_content(state->contents, "application/json");
    });
    server.Get(R"(/assets/2019/([^/]+)/header)", [state](const httplib::Request& request, httplib::Response& response) {
        state->Record(request);
        const std::string id = request.matches[1];
        if (id == "missing") {
            response.status = 404;
            return;
        }
        if (id == "broken") {
            response.status = 500;
            response.set_content("internal error", "text/plain");
            return;
        }
        // Sleeps before taking the lock; otherwise one slow answer would hold up the other
        // handlers and the setters.
        if (id == "slow") std::this_thread::sleep_for(SlowDelay);
        std::lock_guard lock(state->mutex);
        auto it = state->headers.find(id);
        // An id without an entry answers with itself: "abc" gives X-Asset-Id "abc" and no
        // X-Asset-Url.
        const State::Header header = it == state->headers.end() ? State::Header{id, "", true} : it->second;
        if (header.headerForm) {
            response.set_header("X-Asset-Id", header.assetId);
            if (!header.url.empty()) response.set_header("X-Asset-Url", header.url);
            response.set_content("", "text/plain");
        } else {
            response.set_content("{\"id\":\"" + header.assetId + "\",\"url\":\"" + header.url + "\"}", "application/json");
        }
    });
    // The group matches a single path segment, so a "/assets/2019/<id>/header" request cannot end
    // up here.
    server.Get(R"(/assets/([^/]+))", [state](const httplib::Request& request, httplib::Response& response) {
        state->Record(request);
        std::chrono::milliseconds delay{0};
        // The answer is what the peer held when asked, whatever changes during the delay.
        std::optional<std::vector<std::uint8_t>> bytes;
        {
            std::lock_guard lock(state->mutex);
            if (auto it = state->assets.find(request.matches[1]); it != state->assets.end()) bytes = it->second;
            // Counted before the wait and for unknown ids too, so a test can see a held transfer
            // while its answer is still pending.
            ++state->assetTransfers;
            ++state->transfersById[request.matches[1]];
            // The increment happens inside the max: with two waiting, a third arrival makes
            // inFlight 3 and raises a maximum of 2 to 3.
            state->maxInFlight = std::max(state->maxInFlight, ++state->inFlight);
            delay = state->assetDelay;
        }
        // Sliced, so that stopping the peer never waits a whole delay.
        const auto until = std::chrono::steady_clock::now() + delay;
        // Stopping outranks both the hold and the delay. The delay runs from the request, not from
        // the release: with 20 ms set and a release after 100 ms, the answer goes out at the next
        // check.
        while (!state->stopping.load() && (state->assetsHeld.load() || std::chrono::steady_clock::now() < until)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        {
            std::lock_guard lock(state->mutex);
            --state->inFlight;
        }
        // An asset added with zero bytes still has a value here and is answered with an empty
        // body, not a 404.
        if (!bytes) {
            response.status = 404;
            return;
        }
        Bytes(response, *bytes, "application/octet-stream");
    });
    server.Get(R"(/bundles/([^/]+))", [state](const httplib::Request& request, httplib::Response& response) {
        state->Record(request);
        std::lock_guard lock(state->mutex);
        auto it = state->bundles.find(request.matches[1]);
        if (it == state->bundles.end()) {
            response.status = 404;
            return;
        }
        Bytes(response, it->second, "application/octet-stream");
    });
}

DovinaPlatformPeer::~DovinaPlatformPeer() { Stop(); }

bool DovinaPlatformPeer::Start() {
    // A thread that was started and not yet joined counts as started, so a repeated call keeps the
    // port.
    if (state_->thread.joinable()) return true;
    port_ = state_->server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    // The port is already bound here, so Address is right once Start returns true. The thread's
    // own shared_ptr keeps State alive for as long as the loop runs.
    state_->thread = std::thread([state = state_] { state->server.listen_after_bind(); });
    // Bounded wait until the listening loop runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!state_->server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return state_->server.is_running();
}

void DovinaPlatformPeer::Stop() {
    if (!state_->thread.joinable()) return;
    // Must come before the join: the listening loop waits for its workers, and a worker with a
    // held asset would otherwise never finish. Calling Stop twice, or without Start, does nothing.
    state_->stopping.store(true);
    state_->server.stop();
    state_->thread.join();
}

std::string DovinaPlatformPeer::Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void DovinaPlatformPeer::SetCharacter(const std::string& hash, const std::string& metadataJson, const std::string& thumbnail) {
    std::lock_guard lock(state_->mutex);
    state_->characters[hash] = metadataJson;
    // An empty thumbnail also removes one set earlier for the same hash.
    if (thumbnail.empty()) state_->thumbnails.erase(hash);
    else state_->thumbnails[hash] = thumbnail;
}

void DovinaPlatformPeer::SetContents(const std::string& text, const std::string& etag) {
    std::lock_guard lock(state_->mutex);
    state_->contents = text;
    state_->contentsEtag = etag;
}

void DovinaPlatformPeer::AddAsset(const std::string& id, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(state_->mutex);
    // Replaces earlier bytes of the same id; transfers already waiting keep the copy they took.
    state_->assets[id] = std::move(bytes);
}

void DovinaPlatformPeer::AddAssetHeader(const std::string& id, const std::string& assetId, const std::string& url, bool headerForm) {
    std::lock_guard lock(state_->mutex);
    state_->headers[id] = {assetId, url, headerForm};
}

void DovinaPlatformPeer::AddBundle(const std::string& name, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(state_->mutex);
    state_->bundles[name] = std::move(bytes);
}

std::vector<DovinaPlatformPeer::Request> DovinaPlatformPeer::Requests() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy, so the caller can walk it while handlers go on recording.
    return state_->requests;
}

} // namespace qv

namespace qv {

void DovinaPlatformPeer::SetAssetDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(state_->mutex);
    state_->assetDelay = delay;
}

// Needs no lock because the flag is atomic; waiting handlers look at it about every 5 ms.
void DovinaPlatformPeer::HoldAssets(bool held) { state_->assetsHeld = held; }

int DovinaPlatformPeer::AssetTransfers() const {
    std::lock_guard lock(state_->mutex);
    return state_->assetTransfers;
}

int DovinaPlatformPeer::MaxConcurrentAssetTransfers() const {
    std::lock_guard lock(state_->mutex);
    return state_->maxInFlight;
}

int DovinaPlatformPeer::AssetTransfers(const std::string& id) const {
    std::lock_guard lock(state_->mutex);
    // Uses find so that asking about an id that was never requested gives 0 without adding an
    // entry.
    auto it = state_->transfersById.find(id);
    return it == state_->transfersById.end() ? 0 : it->second;
}

} // namespace qv
