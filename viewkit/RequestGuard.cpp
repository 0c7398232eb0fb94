/*
 * Translates addresses between the page's qvui scheme and the server's HTTP form, and decides
 * which tokens, hosts and origins match. MapPageAddress adds the token segment and the view
 * parameter on the way out; PageAddressOfBrowserUrl takes both off again. For an incoming request
 * the steps are split: WithoutTokenSegment checks and removes the token, then PageAddressOfTarget
 * vets the remaining path. The functions share no state.
 */
#include "viewkit/RequestGuard.h"


namespace viewkit {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%252e" becomes "%2e" and not ".". An escape that is cut short or
// has a non-hex digit is copied unchanged.
std::string PercentDecode(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]);
            const int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Removes the kit's own pairs from a query (without "?"), keeping the rest as it was.
std::string StripKitParams(std::string_view query)
{
    std::string out;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        // With no '=' the whole pair is the key. It is compared undecoded.
        const std::string_view key = pair.substr(0, pair.find('='));
        // Empty pairs are dropped too: "a=1&&qvview=3&b=2" becomes "a=1&b=2".
        if (!pair.empty() && key != kViewParam) {
            if (!out.empty()) out += '&';
            out += pair;
        }
        start = end + 1;
    }
    return out;
}

std::string WithoutKitParams(std::string_view rest)
{
    std::string_view fragment;
    // The fragment is cut off first so that a '?' inside it is not taken for the start of a query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        fragment = rest.substr(hash);
        rest = rest.substr(0, hash);
    }
    std::string out;
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        out = std::string(rest.substr(0, q));
        const std::string query = StripKitParams(rest.substr(q + 1));
        // The '?' goes when nothing is left behind it: "h/p?qvview=3#f" becomes "h/p#f".
        if (!query.empty()) out += "?" + query;
    } else {
        out = std::string(rest);
    }
    out += fragment;
    return out;
}

} // namespace

std::string MapPageAddress(const std::string& page, const std::string& origin, std::uint64_t viewId, const std::string& token)
{
    static const std::string scheme = "qvui://";
    if (page.compare(0, scheme.size(), scheme) != 0) {
        return page;
    }
    std::string rest = page.substr(scheme.size());
    std::string fragment;
    // The parameter has to go before the fragment, since browsers do not send what follows '#' to
    // the server.
    if (auto hash = rest.find('#'); hash != std::string::npos) {
        fragment = rest.substr(hash);
        rest.resize(hash);
    }
    rest += rest.find('?') == std::string::npos ? '?' : '&';
    rest += std::string(kViewParam) + "=" + std::to_string(viewId);
    return origin + "/" + token + "/" + rest + fragment;
}

std::string BrowserPath(const std::string& url)
{
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const auto slash = url.find('/', scheme + 3);
    if (slash == std::string::npos) return "/";
    const auto end = url.find_first_of("?#", slash);
    return url.substr(slash, end == std::string::npos ? std::string::npos : end - slash);
}

std::optional<std::string> PageAddressOfBrowserUrl(const std::string& url, const std::string& origin, const std::string& token)
{
    // The closing slash makes the token match as a whole segment, not as the beginning of a longer
    // one.
    const std::string prefix = origin + "/" + token + "/";
    if (url.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return "qvui://" + WithoutKitParams(std::string_view(url).substr(prefix.size()));
}

std::optional<std::string> PageAddressOfTarget(std::string_view target)
{
    if (target.empty() || target[0] != '/') {
        return std::nullopt;
    }
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    // The decoded copy serves only the checks; the returned address is built from the raw target,
    // with its escapes intact. Decoding first means "/a/%2e%2e/b" and "/a/..%2fb" are both
    // refused.
    const std::string decoded = PercentDecode(path);
    if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    std::size_t start = 1;
    while (start <= decoded.size()) {
        std::size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        const std::string_view segment = std::string_view(decoded).substr(start, end - start);
        // Whole segments are compared, so a name such as "..b" passes.
        if (segment == "..") {
            return std::nullopt;
        }
        start = end + 1;
    }
    return "qvui://" + WithoutKitParams(target.substr(1));
}

// The result is a view into target, so the caller must keep that text alive. "/TOKEN/" gives "/",
// while "/TOKEN" or "/TOKEN?q" gives none.
std::optional<std::string_view> WithoutTokenSegment(std::string_view target, std::string_view token)
{
    if (target.empty() || target[0] != '/') return std::nullopt;
    const std::size_t end = target.find_first_of("/?#", 1);
    const std::string_view segment = target.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    if (!TokenEquals(segment, token) || end == std::string_view::npos || target[end] != '/') return std::nullopt;
    return target.substr(end);
}

bool TokenEquals(std::string_view a, std::string_view b)
{
    // Two empty texts do not match, so an empty token admits nothing.
    if (a.size() != b.size() || a.empty()) {
        return false;
    }
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Differences are collected instead of returning at the first one, so the running time
        // does not show where a mismatch lies.
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// The match is exact and includes the port: for 8080, "localhost:8080" passes but "localhost" does
// not.
bool HostAllowed(std::string_view host, std::uint16_t port)
{
    const std::string p = ":" + std::to_string(port);
    return host == "127.0.0.1" + p || host == "localhost" + p;
}

bool OriginAllowed(std::string_view origin, std::uint16_t port)
{
    const std::string p = ":" + std::to_string(port);
    return origin == "http://127.0.0.1" + p || origin == "http://localhost" + p;
}

} // namespace viewkit
