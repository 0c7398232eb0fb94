#pragma once
// Address mapping and the checks every request to the kit's server passes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewkit {

inline constexpr const char* kTokenParam = "qvtoken";
inline constexpr const char* kViewParam = "qvview";

// "qvui://HOST/rest?q#f" -> ORIGIN/HOST/rest?q&qvview=ID&qvtoken=T#f; other addresses unchanged.
std::string MapPageAddress(const std::string& page, const std::string& origin, std::uint64_t viewId, const std::string& token);
// The path of an address of the kit's origin ("/UserInterface/index.html").
std::string BrowserPath(const std::string& url);
// An address on the kit's origin in the page's scheme, without the kit's parameters.
std::optional<std::string> PageAddressOfBrowserUrl(const std::string& url, const std::string& origin);
// A request target ("/HOST/rest?q") as the file handler sees it ("qvui://HOST/rest?q"); none for
// a target that is not a plain path or that climbs out with "..".
std::optional<std::string> PageAddressOfTarget(std::string_view target);

std::string QueryParam(std::string_view target, std::string_view name);
std::string CookieValue(std::string_view cookieHeader, std::string_view name);
std::string CookieName(std::uint16_t port);
bool TokenEquals(std::string_view a, std::string_view b);
bool HostAllowed(std::string_view host, std::uint16_t port);
bool OriginAllowed(std::string_view origin, std::uint16_t port);

} // namespace viewkit
