/*
 * Keeps string preferences in one process-wide map and moves them to and from a JSON file. SetFile
 * chooses the file and loads it, the other calls work on the map, and changes reach the disk only
 * through Save. The store's mutex is held whenever the map or the path is used, file access
 * included.
 */
#include "engine/Preferences.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Json.h"
#include "engine/Log.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace engine {

namespace {

struct Store {
    std::mutex mutex;
    std::map<std::string, std::string> values;
    std::filesystem::path file;
};

Store& TheStore() {
    static Store store;
    return store;
}

} // namespace

void Preferences::SetFile(const std::filesystem::path& file) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.file = file;
    // Cleared before the file is opened, so a missing file gives an empty store and unsaved values
    // of the previous file are dropped.
    store.values.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken text yields a discarded value, which is not an object and
    // so takes the damaged path, as does an empty file.
    auto document = Json::parse(text.str(), nullptr, false);
    if (!document.is_object()) {
        Log::Warning("The preferences file " + file.string() + " is damaged; it is set aside");
        std::error_code ec;
        std::filesystem::rename(file, file.string() + ".damaged", ec);
        return;
    }
    for (const auto& [key, value] : document.items()) {
        // Values that are not strings are skipped, and so are absent from the next Save.
        if (value.is_string()) store.values[key] = value.get<std::string>();
    }
}

std::optional<std::string> Preferences::GetString(const std::string& key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    auto it = store.values.find(key);
    if (it == store.values.end()) return std::nullopt;
    return it->second;
}

bool Preferences::SetString(const std::string& key, const std::string& value) {
    // A value of exactly MaxValueBytes is still accepted; a longer one leaves the old value in
    // place.
    if (value.size() > MaxValueBytes) return false;
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.values[key] = value;
    return true;
}

bool Preferences::HasKey(const std::string& key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.values.contains(key);
}

void Preferences::DeleteKey(const std::string& key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.values.erase(key);
}

void Preferences::DeleteAll() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.values.clear();
}

bool Preferences::Save() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    // With no file set, the preferences live in memory only, and that counts as success.
    if (store.file.empty()) return true;
    Json document = Json::object();
    for (const auto& [key, value] : store.values) document[key] = value;
    // Invalid UTF-8 is replaced in the output; the default handler would throw instead.
    const std::string text = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::error_code ec;
    // The error code is not examined: if the folder is missing, opening the writer fails and
    // reports it.
    if (store.file.has_parent_path()) std::filesystem::create_directories(store.file.parent_path(), ec);
    AtomicFileWriter writer(store.file);
    if (!writer.Open() || !writer.Write(text.data(), text.size()) || !writer.Commit()) {
        Log::Warning("The preferences could not be saved: " + writer.Error());
        return false;
    }
    return true;
}

} // namespace engine
