/*
 * Finds resource files under one process-wide root and loads them as text, JSON or bytes. Resolve
 * turns a relative name into an existing file, and each loader starts from it, with LoadJson
 * building on LoadText. Failures come back as an empty optional. A mutex guards the root, so it
 * can be changed while other threads load.
 */
#include "engine/Resources.h"

#include "engine/Log.h"
#include "engine/JsonParse.h"

#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {

namespace {

std::mutex& RootMutex() {
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared path, so callers must hold RootMutex() while they use it.
std::filesystem::path& RootPath() {
    static std::filesystem::path root = QV_BUILTIN_RESOURCES;
    return root;
}

bool IsRegularFile(const std::filesystem::path& p) {
    // The error_code overload reports a failed lookup as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

std::optional<std::string> ReadFile(const std::filesystem::path& p) {
    // Binary mode keeps line endings and byte counts as stored. An empty file gives an empty
    // string, not nullopt.
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

void StripBom(std::string& text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
}

} // namespace

std::filesystem::path Resources::Root() {
    std::lock_guard lock(RootMutex());
    return RootPath();
}

void Resources::SetRoot(const std::filesystem::path& root) {
    std::lock_guard lock(RootMutex());
    RootPath() = root;
}

const std::vector<std::string>& Resources::KnownExtensions() {
    static const std::vector<std::string> extensions = {".json", ".txt", ".bytes", ".xml", ".csv", ".html",
                                                        ".css",  ".js",  ".png",   ".jpg", ".jpeg", ".wav",
                                                        ".ogg",  ".mp3", ".mp4",   ".glsl", ".shader"};
    return extensions;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view path) {
    if (path.empty()) return std::nullopt;
    // Normalising first lets inner steps cancel: "a/../b" becomes "b" and is accepted, while
    // "a/../../b" becomes "../b" and is refused below.
    std::filesystem::path rel = std::filesystem::path(std::string(path)).lexically_normal();
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    for (auto& part : rel) {
        if (part == "..") return std::nullopt;
    }
    std::filesystem::path base = Root() / rel;
    if (IsRegularFile(base)) return base;
    // The exact name wins, then the list order decides: "ui/menu" finds menu.json before menu.txt.
    // The extension is appended, not replaced, so "data.v2" can find "data.v2.json".
    for (auto& ext : KnownExtensions()) {
        std::filesystem::path candidate = base;
        candidate += ext;
        if (IsRegularFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = Resolve(path);
    if (!file) return std::nullopt;
    auto text = ReadFile(*file);
    if (text) StripBom(*text);
    return text;
}

std::optional<Json> Resources::LoadJson(std::string_view path) {
    auto text = LoadText(path);
    if (!text) return std::nullopt;
    try {
        return ParseJson(*text);
    } catch (const Json::parse_error& e) {
        // Only malformed content is logged; a file that isn't found returns nullopt silently
        // above.
        Log::Error("Resources: " + std::string(path) + " is not valid JSON: " + e.what());
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view path) {
    auto file = Resolve(path);
    if (!file) return std::nullopt;
    auto data = ReadFile(*file);
    if (!data) return std::nullopt;
    // Bytes are returned as stored, including a leading byte order mark that LoadText would
    // remove.
    return std::vector<uint8_t>(data->begin(), data->end());
}

} // namespace engine
