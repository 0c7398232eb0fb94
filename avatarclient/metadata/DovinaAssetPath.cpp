/*
 * Parses one text into a kind, a path part, a bundle part, query parameters and a cache key, and
 * screens texts that come from outside. The constructor picks the kind from prefixes and
 * separators, splits bundle from path at "#", then takes the query off the bundle part.
 * CreateFromOutside runs the same constructor first and judges mostly the parsed parts, so a new
 * kind or prefix needs a decision in both places. Equality and DovinaAssetPathHash look at kind,
 * path and bundle, not at the query.
 */
#include "avatarclient/metadata/DovinaAssetPath.h"

#include "avatarclient/web/DovinaService.h"
#include "avatarclient/requests/DovinaStreamingAssets.h"
#include "avatarclient/helpers/StringUtils.h"

#include <algorithm>
#include <functional>

namespace qv {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" sequences and "+" (a space in a query) decoded; a broken sequence stays as it is.
std::string UrlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it is, while "%41"
        // gives 4 * 16 + 1 = 65, "A". Decoded output is not scanned again: "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else if (text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Empty pieces are kept: "a&&b" gives three, and an empty text gives one empty piece. The views
// point into text, which has to outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

std::int32_t TextHash(std::string_view text) {
    // FNV-1a: stable across runs, unlike std::hash.
    std::uint32_t hash = 2166136261u;
    // The multiplication must wrap modulo 2^32, which only the unsigned type guarantees.
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return static_cast<std::int32_t>(hash);
}

// Compares whole segments between either kind of slash, so "a/../b" and a final ".." match while
// "a..b" does not.
bool HasParentSegment(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// Whether a streaming path's first folder is the kit's own (its internal archive lives there):
// empty and "." segments do not hide it.
bool NamesKitFolder(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view segment = text.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            // The first real segment decides and later ones are not looked at: ".//x/y" is judged
            // by "x".
            return StringUtils::ToLowerFast(segment) == StringUtils::ToLowerFast(DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY);
        }
        start = end + 1;
    }
    return false;
}

// "scheme://host[:port]/..." -> "scheme://host[:port]", lower-cased.
std::string Origin(std::string_view address) {
    const auto scheme = address.find("://");
    if (scheme == std::string_view::npos) return {};
    // The port stays part of the origin, and without a closing character end is npos, so substr
    // takes the whole address.
    const auto end = address.find_first_of("/?#", scheme + 3);
    return StringUtils::ToLowerFast(address.substr(0, end));
}

} // namespace

// Keys that differ only in ASCII case count as one, so the query "A=1&a=2" is refused as a
// repeated key.
bool DovinaAssetPath::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return StringUtils::ToLowerFast(a) < StringUtils::ToLowerFast(b);
}

const std::vector<char>& DovinaAssetPath::InvalidPathChars() {
    static const std::vector<char> chars{'\0', '/', '\0', '/'};
    return chars;
}

std::string DovinaAssetPath::ReplaceInvalidNameChars(const std::string& text) {
    std::string out = text;
    const auto& invalid = InvalidPathChars();
    // Replaces one character by one, so the length stays the same: "a/b" becomes "a_b".
    for (char& c : out) {
        if (std::find(invalid.begin(), invalid.end(), c) != invalid.end()) c = '_';
    }
    return out;
}

// Splits at the first "#" only: "b#x#y" gives bundle "b" and path "x#y". Without a "#" both
// arguments keep their values and the result is false.
bool DovinaAssetPath::EnsureAssetBundlePath(std::string& path, std::optional<std::string>& assetBundle) {
    const auto at = path.find('#');
    if (at == std::string::npos) return false;
    assetBundle = path.substr(0, at);
    path = path.substr(at + 1);
    return true;
}

DovinaAssetPath::DovinaAssetPath(std::optional<std::string_view> text) {
    // Null or empty text keeps the member defaults: kind Unknown, hash 0 and no parts.
    if (!text || text->empty()) return;
    const std::string whole(*text);
    hashCode_ = TextHash(whole);
    std::string path = whole;
    // The order of these tests matters. An address with a "#" has to reach the "://" branch before
    // the plain "#" one, and "$" comes after both, so "$a#b" is a hosted bundle asset and not a
    // cache key.
    if (whole.starts_with("@")) {
        path = whole.substr(1);
        type_ = DovinaAssetPathType::Content;
    } else if (whole.starts_with("#")) {
        path = whole.substr(1);
        // The leading "#" is already gone, so only a second one splits: "#x" is a streaming asset,
        // "#b#x" is asset "x" in bundle "b".
        type_ = EnsureAssetBundlePath(path, assetBundle_) ? DovinaAssetPathType::StreamingAssetBundleAsset
                                                          : DovinaAssetPathType::StreamingAsset;
    } else if (whole.starts_with("/") || whole.find(":\\") == 1) {
        const bool found = EnsureAssetBundlePath(path, assetBundle_);
        type_ = found && !path.empty() ? DovinaAssetPathType::LocalAssetBundleAsset : DovinaAssetPathType::Local;
    } else if (whole.find("://") != std::string::npos) {
        const bool found = EnsureAssetBundlePath(path, assetBundle_);
        // An address that ends in "#" is typed Remote although it has a bundle part; the address
        // is then in assetBundle_ and path_ is empty.
        type_ = found && !path.empty() ? DovinaAssetPathType::RemoteAssetBundleAsset : DovinaAssetPathType::Remote;
    } else if (whole.find('#') != std::string::npos) {
        EnsureAssetBundlePath(path, assetBundle_);
        // "id#" leaves the path empty and means the hosted asset itself; "id#x" means "x" inside
        // it.
        type_ = path.empty() ? DovinaAssetPathType::HostedAsset : DovinaAssetPathType::HostedAssetBundleAsset;
    } else if (whole.starts_with("$")) {
        path = whole.substr(1);
        type_ = DovinaAssetPathType::Cache;
    } else {
        type_ = DovinaAssetPathType::Resource;
    }
    path_ = path;

    if (assetBundle_ && !assetBundle_->empty()) {
        const auto query = assetBundle_->find('?');
        if (query != std::string::npos) {
            ParameterTable parameters;
            for (std::string_view piece : Split(std::string_view(*assetBundle_).substr(query + 1), '&')) {
                const auto parts = Split(piece, '=');
                // An empty piece fails here too, so a bundle part ending in "?" or "&" throws.
                if (parts.size() < 2) throw ParseError("the query piece \"" + std::string(piece) + "\" has no \"=\"");
                const std::string key(parts[0]);
                if (!parameters.emplace(key, UrlUnescape(parts[1])).second) {
                    throw ParseError("the query key \"" + key + "\" occurs twice");
                }
            }
            parameters_ = std::move(parameters);
            // Shortened only after the loop, because the pieces are views into this string.
            assetBundle_ = assetBundle_->substr(0, query);
        }
        // Made after the query is gone, so "b?v=1#x" and "b?v=2#x" share the key "b". A bundle
        // part that was nothing but a query gets no key.
        cacheKey_ = assetBundle_->empty() ? std::nullopt : std::optional(ReplaceInvalidNameChars(*assetBundle_));
    }
}

std::optional<DovinaAssetPath> DovinaAssetPath::CreateFromOutside(std::string_view text, const std::vector<std::string>& allowedHosts,
                                                                  std::string& error) {
    DovinaAssetPath path;
    try {
        path = DovinaAssetPath(text);
    } catch (const ParseError& failure) {
        error = std::string("the asset path is refused: ") + failure.what();
        return std::nullopt;
    }
    // Looks at the raw text, so the query, which the parsed bundle part no longer holds, is
    // covered as well.
    if (text.find('\0') != std::string_view::npos || text.find('\\') != std::string_view::npos) {
        error = "the asset path is refused: it holds a control or separator character";
        return std::nullopt;
    }
    switch (path.type_) {
    case DovinaAssetPathType::Local:
    case DovinaAssetPathType::LocalAssetBundleAsset:
        error = "the asset path is refused: it names a local file";
        return std::nullopt;
    case DovinaAssetPathType::Remote:
    case DovinaAssetPathType::RemoteAssetBundleAsset: {
        // Remote has its address in path_, unless the text ended in "#"; in that case, as for a
        // bundle asset, it is in the bundle part.
        const std::string origin = Origin(path.type_ == DovinaAssetPathType::Remote && !path.assetBundle_ ? *path.path_ : *path.assetBundle_);
        const bool allowed = !origin.empty() && std::any_of(allowedHosts.begin(), allowedHosts.end(), [&](const std::string& host) {
            // Scheme, host and port must all match, so an allowed host has to be written with its
            // scheme: a bare name has an empty origin and matches nothing.
            return !host.empty() && Origin(host) == origin;
        });
        if (!allowed) {
            error = "the asset path is refused: " + (origin.empty() ? std::string("it is no address") : origin + " is not a platform host");
            return std::nullopt;
        }
        break;
    }
    case DovinaAssetPathType::StreamingAsset:
    case DovinaAssetPathType::StreamingAssetBundleAsset:
        // The file is named by path_ for a plain streaming asset and by the bundle part for an
        // asset inside a bundle.
        if (NamesKitFolder(path.type_ == DovinaAssetPathType::StreamingAsset ? path.path_.value_or("") : path.assetBundle_.value_or(""))) {
            error = "the asset path is refused: it names the kit's own archives";
            return std::nullopt;
        }
        break;
    // The other kinds have no test of their own; an empty text also gets through, as an Unknown
    // path.
    default: break;
    }
    // Applies to each kind that left the switch, including remote addresses whose host was
    // accepted.
    if (HasParentSegment(path.path_.value_or("")) || HasParentSegment(path.assetBundle_.value_or(""))) {
        error = "the asset path is refused: it climbs out of its folder";
        return std::nullopt;
    }
    return path;
}

std::string DovinaAssetPath::GetURL() const {
    // A hosted asset has an empty path, so its address is made from the bundle part. For the other
    // kinds this is the path part alone, which for a bundle asset is the name inside the bundle.
    if (type_ == DovinaAssetPathType::HostedAsset) return DovinaService::GetAssetURL(assetBundle_.value_or(""));
    return path_.value_or("");
}

bool DovinaAssetPath::Equals(const DovinaAssetPath& other) const {
    return type_ == other.type_ && path_ == other.path_ && assetBundle_ == other.assetBundle_;
}

std::string DovinaAssetPath::ToString() const {
    return "[" + std::string(DovinaAssetPathTypeName(type_)) + "] " + assetBundle_.value_or("") + "#" + path_.value_or("");
}

std::size_t DovinaAssetPathHash::operator()(const DovinaAssetPath& path) const noexcept {
    std::size_t h = std::hash<int>()(static_cast<int>(path.Type()));
    h = h * 31 + std::hash<std::string>()(path.Path().value_or(""));
    // Equals tells a missing bundle from an empty one, so the missing one hashes as a marker byte
    // to keep the two apart.
    h = h * 31 + std::hash<std::string>()(path.AssetBundle().value_or("\x01"));
    return h;
}

} // namespace qv
