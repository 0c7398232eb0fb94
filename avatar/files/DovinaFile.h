#pragma once
// The kit's file store: two roots (persistent data, temporary cache), each of named category
// folders holding files by key. Categories and keys are plain names: one that is empty, rooted,
// holds a separator or is "." or ".." is refused with std::invalid_argument. Files are replaced
// whole or not at all.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class DovinaFile {
public:
    enum class Type { Data = 0, Cache = 1 };

    static std::string DataDirectory();
    static std::string CacheDirectory();

    static std::string GetDirectory(Type type, const std::string& category);
    static std::string GetPath(Type type, const std::string& category, const std::string& key);
    static bool Exist(Type type, const std::string& category, const std::string& key);
    static std::optional<std::vector<std::uint8_t>> ReadAllBytes(Type type, const std::string& category, const std::string& key);
    // Throws std::runtime_error when the file cannot be written.
    static void WriteAllBytes(Type type, const std::string& category, const std::string& key, const std::vector<std::uint8_t>& bytes);
    static void Delete(Type type, const std::string& category, const std::string& key);
    static void DeleteCategory(Type type, const std::string& category);
    // "*" any run of characters, "?" one character.
    static std::vector<std::string> GetFiles(Type type, const std::string& category, const std::string& searchPattern);

    static std::string CacheGetPath(const std::string& c, const std::string& k) { return GetPath(Type::Cache, c, k); }
    static bool CacheExist(const std::string& c, const std::string& k) { return Exist(Type::Cache, c, k); }
    static std::optional<std::vector<std::uint8_t>> CacheReadAllBytes(const std::string& c, const std::string& k) {
        return ReadAllBytes(Type::Cache, c, k);
    }
    static void CacheWriteAllBytes(const std::string& c, const std::string& k, const std::vector<std::uint8_t>& b) {
        WriteAllBytes(Type::Cache, c, k, b);
    }
    static void CacheDelete(const std::string& c, const std::string& k) { Delete(Type::Cache, c, k); }
    static void CacheCategoryDelete(const std::string& c) { DeleteCategory(Type::Cache, c); }
    static std::vector<std::string> CacheGetFiles(const std::string& c, const std::string& p) { return GetFiles(Type::Cache, c, p); }
    static std::string DataGetPath(const std::string& c, const std::string& k) { return GetPath(Type::Data, c, k); }
    static bool DataExist(const std::string& c, const std::string& k) { return Exist(Type::Data, c, k); }
    static std::optional<std::vector<std::uint8_t>> DataReadAllBytes(const std::string& c, const std::string& k) {
        return ReadAllBytes(Type::Data, c, k);
    }
    static void DataWriteAllBytes(const std::string& c, const std::string& k, const std::vector<std::uint8_t>& b) {
        WriteAllBytes(Type::Data, c, k, b);
    }
    static void DataDelete(const std::string& c, const std::string& k) { Delete(Type::Data, c, k); }
    static std::vector<std::string> DataGetFiles(const std::string& c, const std::string& p) { return GetFiles(Type::Data, c, p); }

    // MD5 of the UTF-8 text as 32 upper-case hexadecimal digits.
    static std::string CreateHashKey(const std::string& values);
};

} // namespace qv
