#pragma once
// One platform request: sends a web request, then exposes its text, JSON and success, logs a
// failure and reports a 401 answer. A routine polls keepWaiting once per frame. A request that
// could not be made (no host configured, an operation the platform client lacks) is complete at
// once with its reason as ErrorMessage. Main thread only.
#include "avatarclient/web/CacheableTextDownloadHandler.h"
#include "engine/Json.h"
#include "engine/Routine.h"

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
    // The body model of answers that only say whether they succeeded.
    struct SimpleModel {
        bool isSuccess = false;
    };

    // Nothing sent.
    DovinaServiceRequest();
    // Sets "User-Agent", turns off the 100-continue expectation and sends.
    explicit DovinaServiceRequest(std::unique_ptr<engine::HttpRequest> request,
                                  std::unique_ptr<CacheableTextDownloadHandler> handler = nullptr);
    virtual ~DovinaServiceRequest();
    DovinaServiceRequest(const DovinaServiceRequest&) = delete;
    DovinaServiceRequest& operator=(const DovinaServiceRequest&) = delete;

    static std::unique_ptr<DovinaServiceRequest> Failed(std::string url, std::string error);

    virtual bool keepWaiting();
    bool isCompleted() const { return completed_; }

    virtual bool isSuccess() { return IsResultSuccess(); }
    bool HasErrors() { return !IsResultSuccess(); }
    // A 200 answer whose JSON holds an "isSuccess" member that is true, at any depth.
    virtual bool IsResultSuccess();
    static bool AnswerSaysSuccess(const engine::Json& answer);
    // Answers larger than this are not parsed (their JSON is discarded).
    static constexpr std::size_t kMaxAnswerBytes = 16u << 20;
    std::string ErrorCode();
    // The "error" member's numbers; one that no 64-bit integer holds is left out.
    std::map<std::string, long long> error();
    bool isNetworkError() const;
    std::string ErrorMessage() const;
    virtual std::string Text();
    const engine::Json& Json();
    // The answer read into a TT by its JSON mapping; none when it is no JSON or does not map.
    template <class TT>
    std::optional<TT> GetValue() {
        const engine::Json& json = Json();
        if (json.is_discarded()) return std::nullopt;
        try {
            return json.get<TT>();
        } catch (const engine::Json::exception&) {
            return std::nullopt;
        }
    }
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

protected:
    struct Unsent {};
    // The headers set, nothing sent yet: SendRequest sends.
    DovinaServiceRequest(std::unique_ptr<engine::HttpRequest> request, Unsent);
    void SendRequest();
    // Runs once, on the first poll after the answer came (logs, handlers, a 401 reported, then
    // the completion callback).
    virtual void OnCompleted();
    // Called on the main thread once the request completed, whether or not the owner polls.
    void WhenCompleted(std::function<void()> callback);
    // Whether Text is the answer's (the request ended, or was never sent).
    virtual bool HasAnswer() const;

private:
    static engine::Routine WatchCompletion(DovinaServiceRequest* request, std::shared_ptr<bool> alive);

    std::unique_ptr<engine::HttpRequest> request_;
    std::unique_ptr<CacheableTextDownloadHandler> handler_;
    std::string failedUrl_;
    std::string failure_;
    bool completed_ = false;
    std::optional<engine::Json> json_;
    std::function<void()> whenCompleted_;
    // Cleared when the request goes, so the completion watcher stops.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void from_json(const engine::Json& json, DovinaServiceRequest::SimpleModel& model);

} // namespace qv
