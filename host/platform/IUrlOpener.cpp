/*
 * Decides whether a text may be handed to a browser as a web address. IsOpenableAddress checks
 * length and characters first, then cuts out the scheme and the authority, splits the authority
 * into host and port, and passes these to the helpers. Any failed step refuses the whole address;
 * nothing is repaired or rewritten.
 */
#include "host/platform/IUrlOpener.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

bool IsHostNameChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }

bool IsValidPort(const std::string& port) {
    // The length limit comes before stol, which would throw on a number too long for it; "99999"
    // converts and is then refused by the range.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
    const long value = std::stol(port);
    return value >= 1 && value <= 65535;
}

bool IsValidHost(const std::string& host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // The shortest bracketed form let through has two characters inside, as in "[::]".
        if (host.size() < 4 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1,
                           [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
    }
    if (host.front() == '.' || host.front() == '-' || host.find("..") != std::string::npos) return false;
    return std::all_of(host.begin(), host.end(), IsHostNameChar);
}

} // namespace

bool IUrlOpener::IsOpenableAddress(const std::string& address) {
    if (address.empty() || address.size() > 8192) return false;
    // No blanks, control or non-ASCII bytes: a page encodes those.
    if (!std::all_of(address.begin(), address.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; })) return false;
    const auto colon = address.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = address.substr(0, colon);
    // Schemes ignore case, so "HTTPS" passes. The unsigned char parameter matters because tolower
    // is undefined for negative values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;

    const std::size_t authorityStart = colon + 3;
    const std::size_t authorityEnd = std::min(address.find_first_of("/?#", authorityStart), address.size());
    const std::string authority = address.substr(authorityStart, authorityEnd - authorityStart);
    if (authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos) return false;

    std::string host = authority;
    std::string port;
    const auto portColon = authority.rfind(':');
    const auto bracket = authority.rfind(']');
    // A colon inside the brackets belongs to the IPv6 address: "[::1]" has its last colon at 2,
    // before the bracket at 4, while "[::1]:8080" has it at 5 and is split there. A trailing colon
    // leaves an empty port and is refused.
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
        if (!IsValidPort(port)) return false;
    }
    if (!IsValidHost(host)) return false;
    // Back slashes are path separators to some browsers: they could move the host.
    return address.find('\\') == std::string::npos;
}

} // namespace qv
