#pragma once
// The built-in resources folder shipped with the program. Paths are relative, "/"-separated and
// usually given without extension ("BuildSettings/BuildSettings"); an exact file name works too.
// Missing resources give nullopt; nothing here throws for them.
#include "engine/Json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Resources {
public:
    // The folder resources are read from; QV_BUILTIN_RESOURCES until SetRoot changes it.
    static std::filesystem::path Root();
    static void SetRoot(const std::filesystem::path& root);

    // The file a resource path names: the exact file when it exists, otherwise the path plus the
    // first known extension that exists. Paths that leave the root (absolute, "..") give nullopt.
    static std::optional<std::filesystem::path> Resolve(std::string_view path);

    static bool Exists(std::string_view path) { return Resolve(path).has_value(); }
    // Text without a leading UTF-8 byte-order mark.
    static std::optional<std::string> LoadText(std::string_view path);
    // Parsed text; a resource that is not valid JSON is logged as an error and gives nullopt.
    static std::optional<Json> LoadJson(std::string_view path);
    static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view path);

    // Tried in this order when the path has no exact match.
    static const std::vector<std::string>& KnownExtensions();
};

} // namespace engine
