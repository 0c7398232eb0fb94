// A picked file the program wrote into its temporary cache folder goes once used, with the folder
// it was put in; a file the user picked anywhere else stays.
#include "manuscript/PickedFiles.h"

#include "host/files/FilePaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

// The paths are all built under one root of the test's own, so a single removal at the end clears
// everything, and the process id in its name keeps two test processes from sharing files.
TEST(PickedFiles, OnlyTheProgramsOwnCopyInTheCacheGoes) {
    const fs::path root = fs::temp_directory_path() / ("qv-picked-" + std::to_string(::getpid()));
    const fs::path cache = root / "cache";
    // The cache path is static state that outlives this test, so the old value is kept and put
    // back at the end.
    const std::string before = FilePaths::TemporaryCachePath();
    FilePaths::SetTemporaryCachePath(cache.string());
    const fs::path upload = cache / "FileDialogs" / "uploads" / "a1" / "tone.wav";
    const fs::path kept = cache / "FileDialogs" / "uploads" / "b2" / "other.wav";
    const fs::path users = root / "home" / "tone.wav";
    for (const fs::path& file : {upload, kept, users}) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "RIFF";
    }
    // A second file in b2 keeps that folder from being empty once other.wav goes.
    std::ofstream(kept.parent_path() / "beside.txt") << "x";

    PickedFiles::Release(upload.string());
    EXPECT_FALSE(fs::exists(upload));
    EXPECT_FALSE(fs::exists(upload.parent_path())) << "its own folder goes with it";
    EXPECT_TRUE(fs::exists(cache / "FileDialogs" / "uploads"));

    PickedFiles::Release(kept.string());
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(kept.parent_path())) << "a folder with something else in it stays";

    PickedFiles::Release(users.string());
    EXPECT_TRUE(fs::exists(users)) << "the user's own file";
    // This path starts with the text of the cache path but resolves to home/tone.wav, so comparing
    // prefixes without resolving ".." would delete the user's file.
    PickedFiles::Release((cache / ".." / "home" / "tone.wav").string());
    EXPECT_TRUE(fs::exists(users)) << "not inside the cache by a detour";
    PickedFiles::Release("");
    PickedFiles::Release(cache.string());
    EXPECT_TRUE(fs::exists(cache)) << "the cache folder itself";

    FilePaths::SetTemporaryCachePath(before);
    fs::remove_all(root);
}

} // namespace
} // namespace qv
