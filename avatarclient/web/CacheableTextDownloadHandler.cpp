/*
 * Stores response texts with their ETags in the preferences and reuses them when the server says
 * they are unchanged. SetTextCacheable runs before the request is sent and adds the stored tag;
 * once the request is done, GetText reads the status and either loads the stored text or keeps and
 * saves the new one. Both entries of an address share a hashed key and differ only in their
 * suffix.
 */
#include "avatarclient/web/CacheableTextDownloadHandler.h"

#include "avatarclient/web/EngineWebRequestCachingExtensions.h"
#include "engine/HttpRequest.h"
#include "engine/Preferences.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace qv {

std::string CacheableTextDownloadHandler::GetCacheKey(const std::string& url) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(url.data()), url.size(), digest);
    // Base64 turns the 20 digest bytes into 28 characters, and EVP_EncodeBlock adds a terminating
    // zero that its return value leaves out: 4 * 7 + 1 = 29.
    unsigned char base64[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(base64, digest, SHA_DIGEST_LENGTH);
    std::string text(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(length));
    for (char& c : text) {
        if (c == '/') c = '_';
    }
    return Prefix + text;
}

std::optional<std::string> CacheableTextDownloadHandler::GetCacheEtag(const std::string& url) {
    const std::string key = GetCacheKey(url);
    auto etag = engine::Preferences::GetString(key + EtagSufix);
    // A tag without its text is not reported, because a 304 would then leave nothing to return.
    if (!etag || !engine::Preferences::HasKey(key + DataSufix)) return std::nullopt;
    return etag;
}

std::string CacheableTextDownloadHandler::LoadCache(const std::string& url) {
    return engine::Preferences::GetString(GetCacheKey(url) + DataSufix).value_or("");
}

bool CacheableTextDownloadHandler::SaveCache(const std::string& url, const std::string& etag, const std::string& datas) {
    const std::string key = GetCacheKey(url);
    engine::Preferences::SetString(key + EtagSufix, etag);
    const bool stored = engine::Preferences::SetString(key + DataSufix, datas);
    // Without its tag, whatever text is still stored is no longer offered for revalidation.
    if (!stored) engine::Preferences::DeleteKey(key + EtagSufix);
    engine::Preferences::Save();
    return stored;
}

std::optional<std::string> CacheableTextDownloadHandler::GetText(const engine::HttpRequest& request) {
    if (!request.IsDone()) throw std::logic_error("Downloading is not completed. " + request.Url());
    // The answer is evaluated and saved on the first call only; later calls reuse the outcome.
    if (!finished_) {
        finished_ = true;
        if (request.StatusCode() == 304) {
            fromCache_ = true;
        } else if (request.StatusCode() == 200 && request.Error().empty()) {
            text_ = request.Body();
            // An answer without a tag cannot be revalidated; it is not kept.
            const std::string etag = request.ResponseHeader("Etag");
            if (!etag.empty()) SaveCache(cacheKey_, etag, *text_);
        }
    }
    // The store is read again on each call, under the request's address.
    if (fromCache_) return LoadCache(request.Url());
    return text_;
}

std::unique_ptr<CacheableTextDownloadHandler> EngineWebRequestCachingExtensions::SetTextCacheable(engine::HttpRequest& request,
                                                                                                 const std::string& cacheKey) {
    if (auto etag = CacheableTextDownloadHandler::GetCacheEtag(request.Url())) request.SetHeader("If-None-Match", *etag);
    return std::make_unique<CacheableTextDownloadHandler>(cacheKey);
}

} // namespace qv
