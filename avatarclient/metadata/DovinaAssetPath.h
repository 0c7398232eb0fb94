#pragma once
// One asset path parsed once: its kind, path part, bundle part with query parameters and cache key.
// Immutable. Paths from outside (a platform description, a stored template) go through
// CreateFromOutside, which refuses what could reach beyond the kit's own stores.
#include "avatarclient/metadata/DovinaAssetPathType.h"

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class DovinaAssetPath {
public:
    struct CaseInsensitiveLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using ParameterTable = std::map<std::string, std::string, CaseInsensitiveLess>;

    // A malformed query in the bundle part (a piece without "=", a repeated key).
    class ParseError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    DovinaAssetPath() = default;
    // Throws ParseError for a malformed query.
    explicit DovinaAssetPath(std::optional<std::string_view> text);
    static DovinaAssetPath Create(std::optional<std::string_view> text) { return DovinaAssetPath(text); }

    // For texts from outside: only content ids, hosted ids, the kit's cache keys, resource paths and
    // streaming assets, plus addresses on the given hosts; no absolute paths and no ".." segment.
    // nullopt with the reason in error otherwise.
    static std::optional<DovinaAssetPath> CreateFromOutside(std::string_view text, const std::vector<std::string>& allowedHosts,
                                                            std::string& error);

    static bool EnsureAssetBundlePath(std::string& path, std::optional<std::string>& assetBundle);
    static std::string ReplaceInvalidNameChars(const std::string& text);
    static const std::vector<char>& InvalidPathChars();

    DovinaAssetPathType Type() const { return type_; }
    const std::optional<std::string>& Path() const { return path_; }
    const std::optional<std::string>& AssetBundle() const { return assetBundle_; }
    const std::optional<ParameterTable>& Parameters() const { return parameters_; }
    const std::optional<std::string>& CacheKey() const { return cacheKey_; }

    std::string GetURL() const;
    bool Equals(const DovinaAssetPath& other) const;
    bool operator==(const DovinaAssetPath& other) const { return Equals(other); }
    std::int32_t GetHashCode() const { return hashCode_; }
    std::string ToString() const;

private:
    DovinaAssetPathType type_ = DovinaAssetPathType::Unknown;
    std::optional<std::string> path_;
    std::optional<std::string> assetBundle_;
    std::optional<ParameterTable> parameters_;
    std::int32_t hashCode_ = 0;
    std::optional<std::string> cacheKey_;
};

struct DovinaAssetPathHash {
    // Equal paths may differ in their query, so the hash is of the parsed parts, not of the text.
    std::size_t operator()(const DovinaAssetPath& path) const noexcept;
};

} // namespace qv
