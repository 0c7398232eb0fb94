#pragma once
#include "avatarclient/web/CacheableTextDownloadHandler.h"

#include <memory>
#include <string>

namespace engine {
class HttpRequest;
}

namespace qv {

class EngineWebRequestCachingExtensions {
public:
    // A text cache for cacheKey; the stored tag of the request's address goes out as
    // "If-None-Match". Call before the request is sent.
    static std::unique_ptr<CacheableTextDownloadHandler> SetTextCacheable(engine::HttpRequest& request, const std::string& cacheKey);
};

} // namespace qv
