#pragma once
// One platform request: sends a web request, then exposes its text, JSON and success, logs a
// failure and reports a 401 answer. A routine polls keepWaiting once per frame. A request that
// could not be made (no host configured, an operation the platform client lacks) is complete at
// once with its reason as ErrorMessage. Main thread only.
#include "avatarclient/CacheableTextDownloadHandler.h"
#include "engine/Json.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {
class HttpRequest;
}

namespace qv {

class DovinaServiceRequest {
public:
    using ResponseHandler = std::function<void(const DovinaServiceRequest&)>;

    // Nothing sent.
    DovinaServiceRequest();
    // Sets "User-Agent", turns off the 100-continue expectation and sends.
    explicit DovinaServiceRequest(std::unique_ptr<engine::HttpRequest> request,
                                  std::unique_ptr<CacheableTextDownloadHandler> handler = nullptr);
    ~DovinaServiceRequest();
    DovinaServiceRequest(const DovinaServiceRequest&) = delete;
    DovinaServiceRequest& operator=(const DovinaServiceRequest&) = delete;

    static std::unique_ptr<DovinaServiceRequest> Failed(std::string url, std::string error);

    bool keepWaiting();
    bool isCompleted() const { return completed_; }

    bool isSuccess() { return IsResultSuccess(); }
    bool HasErrors() { return !IsResultSuccess(); }
    // A text that says "isSuccess": true, on a 200 answer.
    bool IsResultSuccess();
    std::string ErrorCode();
    std::map<std::string, long long> error();
    bool isNetworkError() const;
    std::string ErrorMessage() const;
    std::string Text();
    const engine::Json& Json();
    bool isCached() const;
    const CacheableTextDownloadHandler* DownloadHandler() const { return handler_.get(); }
    long StatusCode() const;
    std::string Url() const;
    std::string Method() const { return "GET"; }

    bool debugMode = false;

    static void RegisterResponseHandler(ResponseHandler handler);
    static void ClearResponseHandlers();
    // The in-memory texts of cached requests.
    static std::unordered_map<std::string, std::string>& caches();
    static bool ClearCache(const std::string& cacheKey);

private:
    void OnCompleted();

    std::unique_ptr<engine::HttpRequest> request_;
    std::unique_ptr<CacheableTextDownloadHandler> handler_;
    std::string failedUrl_;
    std::string failure_;
    bool completed_ = false;
    std::optional<engine::Json> json_;
};

} // namespace qv
