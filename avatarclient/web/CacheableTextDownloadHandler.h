#pragma once
// Keeps the last text of an address in the preferences store and revalidates it with its ETag:
// a 304 answer gives the stored text, a 200 answer stores the new text and tag.
#include <optional>
#include <string>

namespace engine {
class HttpRequest;
}

namespace qv {

class CacheableTextDownloadHandler {
public:
    static constexpr const char* Prefix = "WEBREQUEST.CACHE.";
    static constexpr const char* DataSufix = ".DATA";
    static constexpr const char* EtagSufix = ".ETAG";

    explicit CacheableTextDownloadHandler(std::string cacheKey) : cacheKey_(std::move(cacheKey)) {}

    // After the request is done: the text of a 200 or 304 answer, none for any other. Throws
    // std::logic_error while the request is still running.
    std::optional<std::string> GetText(const engine::HttpRequest& request);
    bool isFinished() const { return finished_; }
    // The answer was a 304 and came from the store.
    bool answeredFromCache() const { return fromCache_; }
    const std::string& cacheKey() const { return cacheKey_; }

    // "WEBREQUEST.CACHE." and the Base64 SHA-1 of the address, "/" written as "_".
    static std::string GetCacheKey(const std::string& url);
    static std::optional<std::string> GetCacheEtag(const std::string& url);
    static std::string LoadCache(const std::string& url);
    // False when the text could not be stored (the tag is then removed as well).
    static bool SaveCache(const std::string& url, const std::string& etag, const std::string& datas);

private:
    std::string cacheKey_;
    bool finished_ = false;
    bool fromCache_ = false;
    std::optional<std::string> text_;
};

} // namespace qv
