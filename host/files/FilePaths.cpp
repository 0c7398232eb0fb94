/*
 * Works out where the application keeps its files and creates folders on demand.
 * SetApplicationSavePath probes the given folder and records two roots in one mutex-guarded State.
 * The save-path getters then append a fixed suffix to a root and make the folder. The persistent
 * and cache folders come from an override if one is set, else from the environment, so they work
 * before any save path is chosen.
 */
#include "host/files/FilePaths.h"

#include "engine/Log.h"
#include "host/platform/CrashHelp.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qv {

namespace {

// The mutex guards all four strings: getters lock it shared and copy a string out, setters lock it
// exclusively. An empty string means "not set".
struct State {
    std::shared_mutex mutex;
    std::string applicationPath;
    std::string savePath;
    std::string persistentOverride;
    std::string cacheOverride;
};

State& S() {
    static State s;
    return s;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path().string();
}

// With the variable set to "/data" the result is "/data/quorvane"; unset, with HOME "/home/u" and
// fallback "/.cache", it is "/home/u/.cache/quorvane".
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // The base-directory rules ignore relative values.
    std::string base = value && *value == '/' ? std::string(value) : HomeFolder() + fallback;
    return base + "/quorvane";
}

// The member pointer picks which root to read. The lock ends with the copy, so no disk work in the
// callers runs under it.
std::string Root(std::string State::*field) {
    auto& s = S();
    std::shared_lock lock(s.mutex);
    std::string root = s.*field;
    if (root.empty()) throw std::logic_error("FilePaths: save path not set");
    return root;
}

std::string SaveFolder(const char* suffix) { return FilePaths::CreateMissingDirectory(Root(&State::savePath) + suffix); }

} // namespace

std::string FilePaths::PersistentDataPath() {
    {
        std::shared_lock lock(S().mutex);
        if (!S().persistentOverride.empty()) return S().persistentOverride;
    }
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

void FilePaths::SetPersistentDataPath(const std::string& path) {
    std::unique_lock lock(S().mutex);
    S().persistentOverride = path;
}

std::string FilePaths::TemporaryCachePath() {
    {
        std::shared_lock lock(S().mutex);
        if (!S().cacheOverride.empty()) return S().cacheOverride;
    }
    return XdgFolder("XDG_CACHE_HOME", "/.cache");
}

void FilePaths::SetTemporaryCachePath(const std::string& path) {
    std::unique_lock lock(S().mutex);
    S().cacheOverride = path;
}

void FilePaths::SetApplicationSavePath(const std::string& appDir) {
    // Both calls must come before the exclusive lock: PersistentDataPath locks the same mutex,
    // which is not recursive, and the probe does slow disk work.
    std::string persistent = PersistentDataPath();
    bool writable = CanWriteToFolder(appDir);
    {
        std::unique_lock lock(S().mutex);
        // The application path is the persistent folder even when appDir is writable. It is a
        // copy, so a later override does not move it until this method runs again.
        S().applicationPath = persistent;
        S().savePath = writable ? appDir : persistent;
    }
    if (!writable) engine::Log::Warning("Falling back to folder: " + persistent);
}

bool FilePaths::CanWriteToFolder(const std::string& folderPath) {
    // An empty path would probe the working folder and leave the save path unset.
    if (folderPath.empty()) {
        engine::Log::Error("Error checking access rights: no folder given");
        return false;
    }
    fs::path probe = fs::path(folderPath) / "write.txt";
    bool ok = false;
    CreateMissingDirectory(folderPath);
    if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
        static const char text[] = "quorvane test";
        // Leaves out the terminating NUL, so 13 bytes must arrive.
        ok = std::fwrite(text, 1, sizeof text - 1, f) == sizeof text - 1;
        // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands
        // first in the expression so that the file is closed even after a short write.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) engine::Log::Error(std::string("Error checking access rights: ") + std::strerror(errno));
    } else {
        engine::Log::Error(std::string("Error checking access rights: ") + std::strerror(errno));
    }
    std::error_code ec;
    if (fs::exists(probe, ec)) fs::remove(probe, ec);
    return ok;
}

// Returns the path unchanged even when creation failed, so callers can chain it; the failure then
// shows when the folder is used.
std::string FilePaths::CreateMissingDirectory(const std::string& path) {
    try {
        if (!path.empty() && !fs::is_directory(path)) fs::create_directories(path);
    } catch (const std::exception& e) {
        CrashHelp::Report("FilePath", e.what(), &e);
    }
    return path;
}

std::string FilePaths::LocalApplicationPath() {
    std::shared_lock lock(S().mutex);
    return S().applicationPath;
}

std::string FilePaths::LocalSavePath() {
    std::shared_lock lock(S().mutex);
    return S().savePath;
}

std::string FilePaths::LocalVoicesPath() { return SaveFolder("/Voices/"); }
std::string FilePaths::LocalContentPath() { return SaveFolder("/Bundles/"); }
// Shares its folder with LocalContentPath, as VoiceRecordingsFilePath does with
// LocalPlotsDataPath.
std::string FilePaths::LocalCharacterCreatorFilesPath() { return SaveFolder("/Bundles/"); }
std::string FilePaths::LocalAnimatorsPath() { return SaveFolder("/AnimatorBundle/"); }
std::string FilePaths::LocalCCItemsPath() { return SaveFolder("/CharacterCreatorItems/"); }
std::string FilePaths::LocalBuiltInVoicesPath() { return SaveFolder("/BuiltInVoices/"); }
std::string FilePaths::LocalLanguagesPath() { return SaveFolder("/Languages/"); }
std::string FilePaths::LocalPlotsDataPath() { return SaveFolder("/Plots/"); }
std::string FilePaths::VoiceRecordingsFilePath() { return SaveFolder("/Plots/"); }

std::string FilePaths::MicrophoneCalibrationPath() { return Root(&State::savePath) + "/calibration.json"; }

std::string FilePaths::SerializedLocalStoragePath() {
    // Built on the application path, so this file stays in the persistent folder whichever save
    // folder was chosen.
    std::string folder = CreateMissingDirectory(Root(&State::applicationPath) + "/SerializedLocalStorage/");
    return (fs::path(folder) / "localstorage.json").string();
}

std::string FilePaths::TTSSampleDataPath() { return CreateMissingDirectory(TemporaryCachePath() + "/TTSSampleData/"); }

void FilePaths::Reset() {
    std::unique_lock lock(S().mutex);
    auto& s = S();
    s.applicationPath.clear();
    s.savePath.clear();
    s.persistentOverride.clear();
    s.cacheOverride.clear();
}

} // namespace qv
