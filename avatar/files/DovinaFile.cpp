/*
 * Builds every path from a root, a category folder and a key, then reads, writes, lists or deletes
 * there. Each operation goes through GetDirectory, and those on a single file through GetPath as
 * well, so names are checked before the disk is touched. The only state kept between calls is the
 * two root strings, fixed at first use.
 */
#include "avatar/files/DovinaFile.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qv {

namespace fs = std::filesystem;

namespace {

// Only the whole names "." and ".." are refused, so "a..b" passes. The separator test also stops a
// rooted key, which would make the fs::path join in GetPath drop the folder. A NUL would end the
// path early once it reaches the system as a C string.
void CheckName(const std::string& name, const char* what) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw std::invalid_argument(std::string("the file store refuses the ") + what + " \"" + name + "\"");
    }
}

} // namespace

std::string DovinaFile::DataDirectory() {
    static const std::string folder = FilePaths::PersistentDataPath();
    return folder;
}

std::string DovinaFile::CacheDirectory() {
    static const std::string folder = FilePaths::TemporaryCachePath();
    return folder;
}

std::string DovinaFile::GetDirectory(Type type, const std::string& category) {
    CheckName(category, "category");
    return (type == Type::Data ? DataDirectory() : CacheDirectory()) + "/" + category + "/";
}

std::string DovinaFile::GetPath(Type type, const std::string& category, const std::string& key) {
    CheckName(key, "key");
    return (fs::path(GetDirectory(type, category)) / key).string();
}

bool DovinaFile::Exist(Type type, const std::string& category, const std::string& key) {
    std::error_code ec;
    // With the error code overload a failed lookup reads as false; a bad name still throws from
    // GetPath.
    return fs::is_regular_file(GetPath(type, category, key), ec);
}

std::optional<std::vector<std::uint8_t>> DovinaFile::ReadAllBytes(Type type, const std::string& category, const std::string& key) {
    const std::string path = GetPath(type, category, key);
    std::ifstream in(path, std::ios::binary);
    // An empty file gives an empty vector, so it stays distinct from one that cannot be opened.
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void DovinaFile::WriteAllBytes(Type type, const std::string& category, const std::string& key, const std::vector<std::uint8_t>& bytes) {
    const std::string path = GetPath(type, category, key);
    // The folder must exist before the writer opens its file; for an existing one this does
    // nothing.
    fs::create_directories(GetDirectory(type, category));
    engine::AtomicFileWriter writer(path);
    // The chain stops at the first failing step, so Commit runs only after all bytes were written.
    if (!writer.Open() || !writer.Write(bytes) || !writer.Commit()) throw std::runtime_error("cannot write " + path + ": " + writer.Error());
}

void DovinaFile::Delete(Type type, const std::string& category, const std::string& key) {
    const std::string path = GetPath(type, category, key);
    std::error_code ec;
    if (!fs::remove(path, ec)) engine::Log::Warning("file not found");
}

void DovinaFile::DeleteCategory(Type type, const std::string& category) {
    std::error_code ec;
    const fs::path folder = GetDirectory(type, category);
    // A missing category is a no-op, but a failing removal throws, since remove_all gets no error
    // code.
    if (fs::is_directory(folder, ec)) fs::remove_all(folder);
}

std::vector<std::string> DovinaFile::GetFiles(Type type, const std::string& category, const std::string& searchPattern) {
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path folder = GetDirectory(type, category);
    if (!fs::is_directory(folder, ec)) return out;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // FNM_PERIOD makes a leading dot match only a literal one, so "*" skips ".tmp". Subfolders
        // are not filtered out, and the order is whatever the directory yields.
        if (fnmatch(searchPattern.c_str(), name.c_str(), FNM_PERIOD) == 0) out.push_back(entry.path().string());
    }
    return out;
}

std::string DovinaFile::CreateHashKey(const std::string& values) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(values.data(), values.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        const unsigned char byte = digest[i];
        // High half first: byte 0x3A becomes "3" then "A".
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 15]);
    }
    return out;
}

} // namespace qv
