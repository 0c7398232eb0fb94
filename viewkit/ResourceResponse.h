#pragma once
// One resource request of a page, answered through the application's file handler.
// The handler may answer at once or keep the response and answer later from any thread.
// A response dropped without an answer fails its request.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace viewkit {

struct ResourceAnswer {
    bool success = false;
    std::string mimeType;
    int cacheSeconds = 0;
    std::string body;
    std::string responseId;
};

class ResourceResponse {
public:
    using Completion = std::function<void(ResourceAnswer)>;

    ResourceResponse(std::string url, Completion done);
    ~ResourceResponse();
    ResourceResponse(const ResourceResponse&) = delete;
    ResourceResponse& operator=(const ResourceResponse&) = delete;

    // The requested address in the page's own scheme ("qvui://UserInterface/...").
    const std::string& SourceURL() const { return url_; }

    void SetMimeType(const std::string& mimeType);
    void SetCacheTime(int seconds);
    void SetResponseID(const std::string& id);
    // Copies the bytes; a later call replaces the body.
    void SetBody(const void* data, std::size_t size);

    // The first of these answers the request; later calls do nothing.
    void SignalSuccess();
    void SignalFailure();
    // Gives up on the request: fails it when it is still unanswered.
    void Dispose() { SignalFailure(); }

    bool IsAnswered() const;

private:
    void Finish(bool success);

    const std::string url_;
    mutable std::mutex mutex_;
    ResourceAnswer answer_;
    Completion done_;
    bool answered_ = false;
};

// Installed by the application; the kit calls it on its own thread for every resource request.
class FileHandler {
public:
    virtual ~FileHandler() = default;
    virtual void ReadFile(const std::string& url, std::shared_ptr<ResourceResponse> response) = 0;
};

} // namespace viewkit
