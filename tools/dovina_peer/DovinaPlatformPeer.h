#pragma once
// A small HTTP server on 127.0.0.1 that answers the avatar platform's protocol with what a test
// gives it:
//   GET /user/<hash>                 the character of a hash ({"isSuccess":true,"character":...}),
//                                     a platform failure ("fail"), 401 ("expired"), else 404
//   GET /v2/contents                 the contents text with its ETag; 304 for the current tag
//   GET /assets/2019/<id>/header     "X-Asset-Id"/"X-Asset-Url" headers, or a JSON body
//                                     {"id","url"} for ids given that way; "missing" 404,
//                                     "broken" 500, "slow" answers after SlowDelay
//   GET /assets/<id>                 the asset's bytes (after AssetDelay), else 404; the peer
//                                     counts these transfers and the most served at once
//   GET /bundles/<name>              the bundle's bytes, else 404
// Every request is recorded. The server runs on a thread of its own; Stop (or the destructor)
// ends it.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

class DovinaPlatformPeer {
public:
    struct Request {
        std::string path;
        std::string query; // the raw query text
        std::string userAgent;
        std::string ifNoneMatch;
    };
    static constexpr std::chrono::milliseconds SlowDelay{1500};

    DovinaPlatformPeer();
    ~DovinaPlatformPeer();
    DovinaPlatformPeer(const DovinaPlatformPeer&) = delete;
    DovinaPlatformPeer& operator=(const DovinaPlatformPeer&) = delete;

    // Listens on an ephemeral port; false when no port could be had.
    bool Start();
    void Stop();
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>".
    std::string Address() const;

    // The thumbnail, when given, is the answer's picture address beside the character.
    void SetCharacter(const std::string& hash, const std::string& metadataJson, const std::string& thumbnail = {});
    void SetContents(const std::string& text, const std::string& etag);
    void AddAsset(const std::string& id, std::vector<std::uint8_t> bytes);
    // The header answer: headerForm puts id and address in headers, otherwise in a JSON body.
    void AddAssetHeader(const std::string& id, const std::string& assetId, const std::string& url, bool headerForm);
    void AddBundle(const std::string& name, std::vector<std::uint8_t> bytes);
    // Asset answers wait this long first (a slow server); zero answers at once.
    void SetAssetDelay(std::chrono::milliseconds delay);
    // While held, asset answers wait until released (or the peer stops), whatever the delay: a
    // slow server whose answer comes when the test says, not after a time a loaded machine can pass.
    void HoldAssets(bool held);
    // Asset transfers served so far, the most served at the same moment, and those of one id.
    int AssetTransfers() const;
    int MaxConcurrentAssetTransfers() const;
    int AssetTransfers(const std::string& id) const;

    std::vector<Request> Requests() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    int port_ = 0;
};

} // namespace qv
