#pragma once
// The program's key-value preferences: texts by key, kept in memory and written whole to one JSON
// file by Save (replaced atomically). Until a file is set nothing reaches the disk. Safe from any
// thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class Preferences {
public:
    // Values above this are refused: the store is read whole at start-up.
    static constexpr std::size_t MaxValueBytes = 4u * 1024u * 1024u;

    // Loads the file when it exists (a damaged one is set aside and the store starts empty).
    static void SetFile(const std::filesystem::path& file);
    static std::optional<std::string> GetString(const std::string& key);
    // False (and nothing stored) for a value above MaxValueBytes.
    static bool SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the file; false when it could not be written (the old file stays).
    static bool Save();
};

} // namespace engine
