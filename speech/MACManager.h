#pragma once
// Signs a request address with a timestamp and an HMAC-SHA1 digest under the service's key.
#include <cstdint>
#include <string>

namespace qv {

class MACManager {
public:
    // 1970-01-01 00:00:00 UTC, in milliseconds of the system clock's epoch.
    static constexpr std::int64_t Jan1st1970 = 0;

    // The address with "msgpad" (the time in ms) and "md" (the digest of the address's first 255
    // characters followed by msgpad, Base64, percent-encoded in lower case) appended.
    static std::string getEncryptUrl(const std::string& url, const std::string& key);
    static std::string getEncryptUrl(const std::string& url, const std::string& key, std::int64_t timeMillis);
    // "&" when the address has a "?" already, else "?"; then "msgpad=<msgpad>&md=<md>".
    static std::string appendUrl(const std::string& url, const std::string& msgpad, const std::string& md);
    // Whole milliseconds since Jan1st1970 (UTC).
    static std::int64_t CurrentTimeMillis();
    // Base64 of the HMAC-SHA1 of the UTF-8 bytes of url under the UTF-8 bytes of key.
    static std::string HMACSha1(const std::string& key, const std::string& url);
    // Standard Base64 (RFC 4648); the encoding name plays no part.
    static std::string Base64Encode(const std::string& src, const std::string& enc = "UTF-8");
    // Percent-encoding of everything but letters and digits, with lower-case hex digits.
    static std::string UrlEscape(const std::string& text);
};

} // namespace qv
