#pragma once
// Address mapping and the checks every request to the kit's server passes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewkit {

inline constexpr const char* kViewParam = "qvview";

// The page's files live under a secret first path segment, the access token: no other server
// on the machine learns it (a cookie would reach every port of 127.0.0.1), and the page's
// relative addresses keep it.
// "qvui://HOST/rest?q#f" -> ORIGIN/TOKEN/HOST/rest?q&qvview=ID#f; other addresses unchanged.
std::string MapPageAddress(const std::string& page, const std::string& origin, std::uint64_t viewId, const std::string& token);
// The path of an address of the kit's origin ("/TOKEN/UserInterface/index.html").
std::string BrowserPath(const std::string& url);
// An address under the kit's origin and token in the page's scheme, without the kit's parameters.
std::optional<std::string> PageAddressOfBrowserUrl(const std::string& url, const std::string& origin, const std::string& token);
// A request target ("/HOST/rest?q", token segment removed) as the file handler sees it
// ("qvui://HOST/rest?q"); none for a target that is not a plain path or that climbs out with "..".
std::optional<std::string> PageAddressOfTarget(std::string_view target);
// The target without its first segment ("/TOKEN/HOST/rest" -> "/HOST/rest") when that segment
// is the token; none otherwise. Compared in constant time.
std::optional<std::string_view> WithoutTokenSegment(std::string_view target, std::string_view token);

bool TokenEquals(std::string_view a, std::string_view b);
bool HostAllowed(std::string_view host, std::uint16_t port);
bool OriginAllowed(std::string_view origin, std::uint16_t port);

} // namespace viewkit
