/*
 * Builds the addresses of the avatar platform and starts the requests for user metadata and the
 * contents list. Hosts, platform, version and language live in one process-wide settings object,
 * filled from the environment or by the setters, and the address builders read it on each call. A
 * host that is not configured yields an empty address, which the request methods turn into a
 * failed request instead of sending anything. A separate process-wide table holds the handlers
 * that InvokeNotAuthorized calls.
 */
#include "avatarclient/web/DovinaService.h"

#include "avatarclient/web/DovinaServiceRequest.h"
#include "avatarclient/helpers/DovinaSystemInfo.h"
#include "avatarclient/web/EngineWebRequestCachingExtensions.h"
#include "avatarclient/web/PlatformUtility.h"
#include "engine/HttpRequest.h"
#include "engine/Log.h"
#include "host/platform/UserLanguage.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace qv {

namespace {

// An empty host means not configured. The optional fields tell "not resolved yet" apart from a
// value that was set, even an empty one.
struct Settings {
    std::string apiHost, cdnHost, assetHost, webHost, contentsHost, userAgent;
    std::optional<std::string> platform, version, language, duid;
};

// Created on first use and never replaced, only assigned to, so the references the getters return
// stay valid but show later changes.
Settings& TheSettings() {
    static Settings settings;
    return settings;
}

std::map<int, DovinaService::NotAuthorizedHandler>& NotAuthorizedHandlers() {
    static std::map<int, DovinaService::NotAuthorizedHandler> handlers;
    return handlers;
}

// Hosts are kept without trailing slashes because the builders add their own: "host//" becomes
// "host".
std::string TrimSlash(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

// An unset variable and an empty one both give an empty string.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? TrimSlash(value) : std::string();
}

// Returns the parameters without a leading "?", which the callers add.
std::string Query() {
    return "platform=" + DovinaService::Escape(DovinaService::Platform()) + "&version=" + DovinaService::Escape(DovinaService::Version()) +
           "&language=" + DovinaService::Escape(DovinaService::Language());
}

// The path is expected without a leading slash, since one is inserted here: "h" and "voc" give
// "h/voc". An empty host keeps the result empty, so no relative address leaves this function.
std::string Join(const std::string& host, const std::string& path) {
    return host.empty() ? std::string() : host + "/" + DovinaService::EscapePath(path);
}

std::string OperatingSystem() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + " " + name.release;
}

std::unique_ptr<DovinaServiceRequest> Get(const std::string& url, bool textCache) {
    auto request = engine::HttpRequest::Get(url);
    std::unique_ptr<CacheableTextDownloadHandler> handler;
    // The address doubles as the cache key. The handler saves under that key but looks up the tag
    // and the stored text by the request's address, so the two must match. This has to happen
    // before the request is moved away, as it sets a header on it.
    if (textCache) handler = EngineWebRequestCachingExtensions::SetTextCacheable(*request, url);
    return std::make_unique<DovinaServiceRequest>(std::move(request), std::move(handler));
}

} // namespace

// Replaces all five hosts: a variable that is not set clears a host given earlier through its
// setter. The other settings are left alone.
void DovinaService::LoadSettingsFromEnvironment() {
    Settings& s = TheSettings();
    s.apiHost = Environment("QV_DOVINA_API_HOST");
    s.cdnHost = Environment("QV_DOVINA_CDN_HOST");
    s.assetHost = Environment("QV_DOVINA_ASSET_HOST");
    s.webHost = Environment("QV_DOVINA_WEB_HOST");
    s.contentsHost = Environment("QV_DOVINA_CONTENTS_HOST");
}

// Also forgets the resolved platform, version, language and DUID, so their next read works them
// out again. Subscribed handlers are kept.
void DovinaService::ResetSettings() { TheSettings() = Settings{}; }

const std::string& DovinaService::APIHost() { return TheSettings().apiHost; }
void DovinaService::SetAPIHost(std::string host) { TheSettings().apiHost = TrimSlash(std::move(host)); }
const std::string& DovinaService::CDNHost() { return TheSettings().cdnHost; }
void DovinaService::SetCDNHost(std::string host) { TheSettings().cdnHost = TrimSlash(std::move(host)); }
const std::string& DovinaService::AssetHost() { return TheSettings().assetHost; }
void DovinaService::SetAssetHost(std::string host) { TheSettings().assetHost = TrimSlash(std::move(host)); }
const std::string& DovinaService::WebHost() { return TheSettings().webHost; }
void DovinaService::SetWebHost(std::string host) { TheSettings().webHost = TrimSlash(std::move(host)); }
const std::string& DovinaService::ContentsHost() { return TheSettings().contentsHost; }
void DovinaService::SetContentsHost(std::string host) { TheSettings().contentsHost = TrimSlash(std::move(host)); }
const std::string& DovinaService::UserAgent() { return TheSettings().userAgent; }
void DovinaService::SetUserAgent(std::string agent) { TheSettings().userAgent = std::move(agent); }

const std::string& DovinaService::Platform() {
    auto& value = TheSettings().platform;
    // Resolved on first read and then remembered; a value given through the setter beforehand wins
    // over the default.
    if (!value) value = PlatformUtility::GetPlatformName();
    return *value;
}
void DovinaService::SetPlatform(std::string platform) { TheSettings().platform = std::move(platform); }

const std::string& DovinaService::Version() {
    auto& value = TheSettings().version;
    if (!value) value = QV_APP_VERSION;
    return *value;
}
void DovinaService::SetVersion(std::string version) { TheSettings().version = std::move(version); }

const std::string& DovinaService::Language() {
    auto& value = TheSettings().language;
    // The system language is read once, so a later change of it has no effect until SetLanguage or
    // ResetSettings is called.
    if (!value) value = SystemLanguageName(UserLanguage::GetSystemLanguage());
    return *value;
}
void DovinaService::SetLanguage(std::string language) { TheSettings().language = std::move(language); }

const std::string& DovinaService::DUID() {
    // No device identifier is handed out on this platform.
    auto& value = TheSettings().duid;
    if (!value) value = std::string();
    return *value;
}
void DovinaService::SetDUID(std::string duid) { TheSettings().duid = std::move(duid); }

std::string DovinaService::Escape(const std::string& text) { return engine::HttpRequest::Escape(text); }

// Escapes each segment separately so that the slashes between them survive. Empty segments are
// kept: "a//b" is handled as "a", "" and "b" and comes out with both slashes.
std::string DovinaService::EscapePath(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        // With no slash left, npos as the count takes the whole rest of the path, and the loop
        // ends after it.
        out += Escape(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        out.push_back('/');
        start = slash + 1;
    }
    return out;
}

std::string DovinaService::GetAssetURL(const std::string& assetId) {
    if (AssetHost().empty()) return {};
    return AssetHost() + "/assets/" + Escape(assetId) + "?language=" + Escape(Language());
}

std::string DovinaService::GetAssetInfoURL(const std::string& assetId) {
    if (AssetHost().empty()) return {};
    return AssetHost() + "/assets/2019/" + Escape(assetId) + "/header?platform=" + Escape(Platform());
}

std::string DovinaService::ContentsURL() { return ContentsHost().empty() ? std::string() : ContentsHost() + "/v2/contents?" + Query(); }
std::string DovinaService::ContentsVersionURL() { return APIHost().empty() ? std::string() : APIHost() + "/contents/version?" + Query(); }
std::string DovinaService::GetCDNURL(const std::string& path) { return Join(CDNHost(), path); }
std::string DovinaService::GetWebURL(const std::string& path) { return Join(WebHost(), path); }
std::string DovinaService::GetServiceURL(const std::string& path) { return Join(APIHost(), path); }

namespace {
// An empty base is returned as it is; appending the query would make it look like a configured
// address to callers that test for empty.
std::string WithQuery(const std::string& host, const std::string& path) {
    const std::string base = Join(host, path);
    return base.empty() ? base : base + "?" + Query();
}
} // namespace

std::string DovinaService::GetCDNURLWithQueryString(const std::string& path) { return WithQuery(CDNHost(), path); }
std::string DovinaService::GetWebURLWithQueryString(const std::string& path) { return WithQuery(WebHost(), path); }
std::string DovinaService::GetServiceURLWithQueryString(const std::string& path) { return WithQuery(APIHost(), path); }
std::string DovinaService::GetContentsURLWithQueryString(const std::string& path) { return WithQuery(ContentsHost(), path); }

// Builds on the web host and is empty without one. The user id is sent as supportCode, and both
// memory sizes are whole megabytes.
std::string DovinaService::GetVOCURL(const std::string& userId, const std::string& topic) {
    const std::string base = GetWebURL("voc");
    if (base.empty()) return base;
    const auto& device = DovinaSystemInfo::ThisDevice();
    return base + "?platform=" + Escape(Platform()) + "&version=" + Escape(Version()) + "&language=" + Escape(Language()) +
           "&deviceModel=" + Escape("Linux desktop") + "&supportCode=" + Escape(userId) + "&os=" + Escape(OperatingSystem()) +
           "&mem=" + std::to_string(device.systemMemoryMB) + "&gmem=" + std::to_string(device.graphicsMemoryMB) + "&topic=" +
           Escape(topic);
}

std::string DovinaService::MetadataFromHashURL(const std::string& host, const std::string& hashKey, bool resolve) {
    if (host.empty()) return {};
    // The host may come straight from a caller rather than through a setter, so its trailing
    // slashes are removed here too.
    return TrimSlash(host) + "/user/" + Escape(hashKey) + "?platform=" + Escape(Platform()) + "&language=" + Escape(Language()) +
           "&version=" + Escape(Version()) + "&resolve=" + (resolve ? "true" : "false");
}

std::unique_ptr<DovinaServiceRequest> DovinaService::GetMetadataFromHash(const std::string& hashKey, bool resolve) {
    return GetMetadataFromHash(APIHost(), hashKey, resolve);
}

std::unique_ptr<DovinaServiceRequest> DovinaService::GetMetadataFromHash(const std::string& host, const std::string& hashKey, bool resolve) {
    const std::string url = MetadataFromHashURL(host, hashKey, resolve);
    // Callers get a request object in this case as well, already failed and labelled with the path
    // alone, so they need no separate null check.
    if (url.empty()) return DovinaServiceRequest::Failed("/user/" + Escape(hashKey), kNotConfigured);
    return Get(url, false);
}

std::unique_ptr<DovinaServiceRequest> DovinaService::GetContents() {
    const std::string url = ContentsURL();
    if (url.empty()) return DovinaServiceRequest::Failed("/v2/contents", kNotConfigured);
    engine::Log::Info(url);
    // Only the contents list uses the stored text and its ETag; metadata requests pass false and
    // are fetched without them.
    return Get(url, true);
}

std::unique_ptr<DovinaServiceRequest> DovinaService::GetMetadataFromSocial(const std::string&, const std::string&) {
    return DovinaServiceRequest::Failed("/user/social", "Signing in to the avatar platform through a social account is not implemented");
}

std::unique_ptr<DovinaServiceRequest> DovinaService::GetMetadataFromDeviceId(const std::string&) {
    return DovinaServiceRequest::Failed("/user/device", "Finding an avatar by device id is not implemented");
}

// Looks up the language by its English name, not by a code: "Korean" gives "ko", while a language
// set as "ko" is not found and falls back to "en".
std::string DovinaService::LanguageCode() {
    static const std::map<std::string, std::string> codes = {
        {"English", "en"}, {"Korean", "ko"}, {"Japanese", "ja"}, {"Chinese", "zh-CN"}, {"ChineseSimplified", "zh-CN"},
        {"Russian", "ru"}, {"Thai", "th"},   {"Spanish", "es"},  {"Indonesian", "id"}, {"Portuguese", "pt"},
        {"Italian", "it"},
    };
    auto it = codes.find(Language());
    return it == codes.end() ? "en" : it->second;
}

// Tokens count up from 1, so 0 can stand for "no subscription" in a caller. The map is ordered by
// token, so handlers run in the order they subscribed.
int DovinaService::SubscribeNotAuthorized(NotAuthorizedHandler handler) {
    static int next = 0;
    NotAuthorizedHandlers()[++next] = std::move(handler);
    return next;
}

void DovinaService::UnsubscribeNotAuthorized(int token) { NotAuthorizedHandlers().erase(token); }

void DovinaService::InvokeNotAuthorized(const DovinaServiceRequest& request) {
    // A copy, so a handler may unsubscribe while it runs.
    const auto handlers = NotAuthorizedHandlers();
    // Because of the copy, a handler removed by an earlier one during this loop is still called
    // once, and one added meanwhile waits for the next call.
    for (const auto& [token, handler] : handlers) {
        // An empty std::function can be subscribed, and calling it would throw.
        if (handler) handler(request);
    }
}

} // namespace qv
