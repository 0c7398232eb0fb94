/*
 * Takes the static preference store through a full round: set, save, read back from disk, then
 * load a broken file. Calling SetFile again stands in for a restart of the program.
 */
#include "engine/Preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(Preferences, TextsSurviveASaveAndADamagedFileIsSetAside) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qv_prefs_" + std::to_string(::getpid()));
    const fs::path file = folder / "Preferences.json";
    fs::remove_all(folder);
    engine::Preferences::SetFile(file);
    EXPECT_FALSE(engine::Preferences::GetString("a"));
    EXPECT_TRUE(engine::Preferences::SetString("a", "one \"quoted\""));
    EXPECT_TRUE(engine::Preferences::SetString("b", "two"));
    // One byte over the limit is refused, and nothing is stored under the key.
    EXPECT_FALSE(engine::Preferences::SetString("huge", std::string(engine::Preferences::MaxValueBytes + 1, 'x')));
    EXPECT_FALSE(engine::Preferences::HasKey("huge"));
    engine::Preferences::DeleteKey("b");
    ASSERT_TRUE(engine::Preferences::Save());

    engine::Preferences::SetFile(file);
    EXPECT_EQ(engine::Preferences::GetString("a"), "one \"quoted\"");
    EXPECT_FALSE(engine::Preferences::HasKey("b"));

    // A file that can't be parsed is kept under a new name, and the store starts empty.
    std::ofstream(file) << "{not json";
    engine::Preferences::SetFile(file);
    EXPECT_FALSE(engine::Preferences::HasKey("a"));
    EXPECT_TRUE(fs::exists(file.string() + ".damaged"));

    // The store outlives the test, so it is moved off the file and emptied before the folder goes.
    engine::Preferences::SetFile({});
    engine::Preferences::DeleteAll();
    fs::remove_all(folder);
}

} // namespace
