/*
 * Signs an address by hashing its beginning together with a timestamp, then appends both the
 * timestamp and the encoded digest as query parameters. The digest passes through Base64 first and
 * percent-encoding second, since Base64 can yield "+", "/" and "=", which have meanings of their
 * own in a query.
 */
#include "speech/MACManager.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <chrono>

namespace qv {

std::int64_t MACManager::CurrentTimeMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() - Jan1st1970;
}

std::string MACManager::Base64Encode(const std::string& src, const std::string& /*enc*/) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((src.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < src.size(); i += 3) {
        // Through uint8_t, because a signed char of 0x80 or more would extend its sign over the
        // other bytes.
        const std::uint32_t v = (static_cast<std::uint8_t>(src[i]) << 16) | (static_cast<std::uint8_t>(src[i + 1]) << 8) |
                                static_cast<std::uint8_t>(src[i + 2]);
        out += {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    // One byte left gives two characters and two pads: "M" (0x4D) splits into 19 and 16, so
    // "TQ==".
    if (i + 1 == src.size()) {
        const std::uint32_t v = static_cast<std::uint8_t>(src[i]) << 16;
        out += {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == src.size()) {
        const std::uint32_t v = (static_cast<std::uint8_t>(src[i]) << 16) | (static_cast<std::uint8_t>(src[i + 1]) << 8);
        out += {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

std::string MACManager::HMACSha1(const std::string& key, const std::string& url) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(url.data()), url.size(),
         digest, &length);
    // SHA-1 yields 20 bytes, hence 28 Base64 characters ending in one "=".
    return Base64Encode(std::string(reinterpret_cast<const char*>(digest), length));
}

std::string MACManager::UrlEscape(const std::string& text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Works byte by byte, so a UTF-8 letter of two bytes becomes two escapes; "=" becomes "%3d".
    for (const unsigned char c : text) {
        if (std::isalnum(c) != 0) {
            out.push_back(static_cast<char>(c));
        } else {
            out += {'%', hex[c >> 4], hex[c & 15]};
        }
    }
    return out;
}

std::string MACManager::appendUrl(const std::string& url, const std::string& msgpad, const std::string& md) {
    return url + (url.find('?') != std::string::npos ? "&" : "?") + "msgpad=" + msgpad + "&md=" + md;
}

std::string MACManager::getEncryptUrl(const std::string& url, const std::string& key, std::int64_t timeMillis) {
    const std::string msgpad = std::to_string(timeMillis);
    // The same msgpad text is hashed and sent, so the two cannot differ.
    const std::string message = url.substr(0, 255) + msgpad;
    return appendUrl(url, msgpad, UrlEscape(HMACSha1(key, message)));
}

std::string MACManager::getEncryptUrl(const std::string& url, const std::string& key) {
    return getEncryptUrl(url, key, CurrentTimeMillis());
}

} // namespace qv
