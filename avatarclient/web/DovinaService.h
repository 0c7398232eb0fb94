#pragma once
// The avatar platform's endpoints and request identity, every address the kit builds, and the
// platform requests. The five hosts are settings (QV_DOVINA_API_HOST, QV_DOVINA_CDN_HOST,
// QV_DOVINA_ASSET_HOST, QV_DOVINA_WEB_HOST, QV_DOVINA_CONTENTS_HOST), empty by default: a request
// to a host that is not set fails at once saying the platform is not configured. Ids and values
// are percent-encoded where they enter an address. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class DovinaServiceRequest;

class DovinaService {
public:
    enum class DovinaReportService : std::int32_t { User = 0, DW = 1, Chat = 2, Feed = 3, Comment = 4, Crew = 5, Map = 6 };
    static constexpr const char* kNotConfigured = "The avatar platform is not configured";

    // Reads the five hosts from the environment (unset variables leave a host empty).
    static void LoadSettingsFromEnvironment();
    // Every computed setting back to its first-read value and every host empty.
    static void ResetSettings();

    static const std::string& APIHost();
    static void SetAPIHost(std::string host);
    static const std::string& CDNHost();
    static void SetCDNHost(std::string host);
    static const std::string& AssetHost();
    static void SetAssetHost(std::string host);
    static const std::string& WebHost();
    static void SetWebHost(std::string host);
    static const std::string& ContentsHost();
    static void SetContentsHost(std::string host);
    static const std::string& UserAgent();
    static void SetUserAgent(std::string agent);
    static const std::string& Platform();
    static void SetPlatform(std::string platform);
    static const std::string& Version();
    static void SetVersion(std::string version);
    static const std::string& Language();
    static void SetLanguage(std::string language);
    static const std::string& DUID();
    static void SetDUID(std::string duid);

    // Addresses. An empty host gives an empty address.
    static std::string GetAssetURL(const std::string& assetId);
    static std::string GetAssetInfoURL(const std::string& assetId);
    static std::string ContentsURL();
    static std::string ContentsVersionURL();
    static std::string GetCDNURL(const std::string& path);
    static std::string GetWebURL(const std::string& path);
    static std::string GetServiceURL(const std::string& path);
    static std::string GetCDNURLWithQueryString(const std::string& path);
    static std::string GetWebURLWithQueryString(const std::string& path);
    static std::string GetServiceURLWithQueryString(const std::string& path);
    static std::string GetContentsURLWithQueryString(const std::string& path);
    static std::string GetVOCURL(const std::string& userId, const std::string& topic);
    static std::string MetadataFromHashURL(const std::string& host, const std::string& hashKey, bool resolve);
    // Percent-encoding of one path segment or query value; the segments of a path keep their "/".
    static std::string Escape(const std::string& text);
    static std::string EscapePath(const std::string& path);

    // Requests, already sent.
    static std::unique_ptr<DovinaServiceRequest> GetMetadataFromHash(const std::string& hashKey, bool resolve = false);
    static std::unique_ptr<DovinaServiceRequest> GetMetadataFromHash(const std::string& host, const std::string& hashKey, bool resolve);
    static std::unique_ptr<DovinaServiceRequest> GetContents();
    static std::unique_ptr<DovinaServiceRequest> GetMetadataFromSocial(const std::string& provider, const std::string& accessToken);
    static std::unique_ptr<DovinaServiceRequest> GetMetadataFromDeviceId(const std::string& deviceId);

    static std::string LanguageCode();

    using NotAuthorizedHandler = std::function<void(const DovinaServiceRequest&)>;
    static int SubscribeNotAuthorized(NotAuthorizedHandler handler);
    static void UnsubscribeNotAuthorized(int token);
    static void InvokeNotAuthorized(const DovinaServiceRequest& request);
};

} // namespace qv
