#pragma once
// The common part of the page-resource processors: a queue of requests, answered in passes of a
// bounded size, each request turned into bytes, a MIME type and a cache time by Process.
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// One resource request of the view kit, as the resource server sees it.
class IWrappedResourceResponse {
public:
    virtual ~IWrappedResourceResponse() = default;

    virtual std::string SourceURL() const = 0;
    virtual void Dispose() = 0;
    // Hands the kit the response body (copied by the kit).
    virtual int GetBuffer(const void* data, std::size_t size) = 0;
    virtual void SignalFailure() = 0;
    virtual void SignalSuccess() = 0;
    virtual void SetResponseID(const std::string& id) = 0;
    virtual void SetMimeType(const std::string& mimeType) = 0;
    virtual void SetCacheTime(int seconds) = 0;
};

using WrappedResponsePtr = std::shared_ptr<IWrappedResourceResponse>;

// A page-resource address split into its parts. Only the scheme is lower-cased; the path stays
// escaped as it came.
struct ResourceAddress {
    std::string scheme;
    std::string host;  // with the port, if any
    std::string path;  // from the "/" after the host, without query and fragment

    // None when the text has no scheme.
    static std::optional<ResourceAddress> Parse(std::string_view url);

    // An address of the application's own page: the page scheme ("qvui"), or "http" on the
    // loopback host the kit serves. Outside pages (the modal view's sign-in pages) are not.
    bool IsOwnPage() const;
};

// Percent-unescaping; none for a malformed escape or an escaped NUL.
std::optional<std::string> UnescapeAddressPart(std::string_view text);

// The unescaped path as a relative "/"-joined path: one leading "/" dropped, empty and "." parts
// dropped. None for anything that could leave a folder: a ".." part, a further absolute part, a
// backslash, a NUL, a malformed escape, or nothing left.
std::optional<std::string> NormalisedRelativePath(std::string_view escapedPath);

// An id from an address that is about to name a record: [A-Za-z0-9_-]+ (GUID texts included).
bool IsSafeResourceId(std::string_view id);

class ResourceProcessorBase {
public:
    // className names the processor in error lines; cacheTime is given with every body sent.
    ResourceProcessorBase(std::string className, int cacheTime);
    virtual ~ResourceProcessorBase() = default;
    ResourceProcessorBase(const ResourceProcessorBase&) = delete;
    ResourceProcessorBase& operator=(const ResourceProcessorBase&) = delete;

    // True when the response was filled; the pass signals success or failure from it.
    virtual bool Process(IWrappedResourceResponse& response) = 0;
    // One pass: takes at most maxSimultaneousResponses requests from the head of the queue.
    virtual void ProcessResponses();
    // The whole file, or none.
    virtual std::optional<std::string> ReadFileBytes(const std::string& path);

    void AddResourceResponse(WrappedResponsePtr response);
    // By the path's extension (exact); "text/plain" for any other and for no path.
    static std::string GetMimeType(std::string_view path);
    // False for no or empty bytes; otherwise sets the cache time and hands the bytes over.
    bool SendDataToWebKit(const std::optional<std::string>& bytes, IWrappedResourceResponse& response);

    void SetMaxSimulatenousResponses(int count) { maxSimultaneousResponses = count; }
    // The queue length.
    int GetActiveResourceCount() const;
    void ResetActiveResponses() { numberOfActiveResponses = 0; }
    void IncrementActiveResponses() { ++numberOfActiveResponses; }

    int CacheTime() const { return cacheTime; }
    int MaxSimultaneousResponses() const { return maxSimultaneousResponses; }
    int NumberOfActiveResponses() const { return numberOfActiveResponses; }
    const std::string& ClassName() const { return className_; }

    // The lock that guards the queue; the resource server shares its handler's lock with every
    // processor it registers.
    void SetQueueLock(std::shared_ptr<std::recursive_mutex> lock);
    std::shared_ptr<std::recursive_mutex> QueueLock() const { return lock_; }

    // Requests a pass may take per processor core.
    static constexpr int RESPONSES_PER_CORE = 32;
    static int ProcessorCount();

protected:
    int cacheTime = 0;
    std::deque<WrappedResponsePtr> resourceResponses;
    std::atomic<int> maxSimultaneousResponses;
    std::atomic<int> numberOfActiveResponses{0};

private:
    void Answer(IWrappedResourceResponse& response);

    std::string className_;
    std::shared_ptr<std::recursive_mutex> lock_;
};

} // namespace qv
