/*
 * Checks where the program's folders are placed, when they are created and what happens if the
 * chosen save folder cannot be written. The paths are static state: a test resets it, sets the
 * persistent and cache folders, then picks a save folder, and the getters build on that choice. A
 * probe file decides whether the save folder is usable, and the persistent folder takes its place
 * if not. The defaults taken from environment variables are tested without the fixture, behind
 * guards that restore the variables.
 */
#include "host/files/FilePaths.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using qv::FilePaths;

namespace {

// Points the base folders into a private temporary folder, so no test creates anything in the
// user's own data or cache folders. The save path is deliberately left unset; a test that needs
// one sets it.
class FilePathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qv_filepaths_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        FilePaths::Reset();
        FilePaths::SetPersistentDataPath((root_ / "persistent").string());
        FilePaths::SetTemporaryCachePath((root_ / "cache").string());
    }
    void TearDown() override {
        FilePaths::Reset();
        fs::remove_all(root_);
    }
    fs::path root_;
};

} // namespace

TEST_F(FilePathsTest, FolderGettersAppendTheirSuffixAndCreateTheFolder) {
    std::string save = (root_ / "save").string();
    FilePaths::SetApplicationSavePath(save);
    // Fatal, because after a fallback every comparison in the table below would fail for the same
    // reason.
    ASSERT_EQ(FilePaths::LocalSavePath(), save);
    // Plain function pointers suffice as the getters are static. Some getters share a folder, such
    // as the two that give "/Bundles/".
    struct Case {
        std::string (*get)();
        const char* suffix;
    } cases[] = {
        {FilePaths::LocalVoicesPath, "/Voices/"},
        {FilePaths::LocalContentPath, "/Bundles/"},
        {FilePaths::LocalCharacterCreatorFilesPath, "/Bundles/"},
        {FilePaths::LocalAnimatorsPath, "/AnimatorBundle/"},
        {FilePaths::LocalCCItemsPath, "/CharacterCreatorItems/"},
        {FilePaths::LocalBuiltInVoicesPath, "/BuiltInVoices/"},
        {FilePaths::LocalLanguagesPath, "/Languages/"},
        {FilePaths::LocalPlotsDataPath, "/Plots/"},
        {FilePaths::VoiceRecordingsFilePath, "/Plots/"},
    };
    for (auto& c : cases) {
        std::string path = c.get();
        EXPECT_EQ(path, save + c.suffix);
        EXPECT_TRUE(fs::is_directory(path)) << path;
    }
    EXPECT_EQ(FilePaths::TTSSampleDataPath(), (root_ / "cache").string() + "/TTSSampleData/");
    EXPECT_TRUE(fs::is_directory(root_ / "cache" / "TTSSampleData"));
}

TEST_F(FilePathsTest, CalibrationPathCreatesNothing) {
    std::string save = (root_ / "save").string();
    FilePaths::SetApplicationSavePath(save);
    // Here only the path is built. Whoever writes the calibration creates the file.
    EXPECT_EQ(FilePaths::MicrophoneCalibrationPath(), save + "/calibration.json");
    EXPECT_FALSE(fs::exists(save + "/calibration.json"));
}

TEST_F(FilePathsTest, LocalStorageIsUnderThePersistentFolderNotTheSaveFolder) {
    FilePaths::SetApplicationSavePath((root_ / "save").string());
    std::string path = FilePaths::SerializedLocalStoragePath();
    EXPECT_EQ(path, (root_ / "persistent").string() + "/SerializedLocalStorage/localstorage.json");
    // The parent folder is made ready for writing, but the file itself is not created.
    EXPECT_TRUE(fs::is_directory(root_ / "persistent" / "SerializedLocalStorage"));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FilePathsTest, UnwritableSaveFolderFallsBackOnceAndLeavesNoProbe) {
    // A regular file in the parent's place makes creation fail even for root, which permission
    // bits would not stop.
    std::ofstream(root_ / "file") << "x"; // a folder below a file cannot exist
    std::string bad = (root_ / "file" / "save").string();
    LogCapture cap;
    FilePaths::SetApplicationSavePath(bad);
    EXPECT_EQ(FilePaths::LocalSavePath(), FilePaths::LocalApplicationPath());
    EXPECT_EQ(FilePaths::LocalApplicationPath(), (root_ / "persistent").string());
    // Comparing the whole list also proves that the warning came only once.
    EXPECT_EQ(cap.Texts(LogLevel::Warning),
              std::vector<std::string>{"Falling back to folder: " + (root_ / "persistent").string()});
    bool probeError = false;
    // rfind with position 0 can match only at the start of the line, so this tests for a prefix
    // without searching the rest.
    for (auto& line : cap.Texts(LogLevel::Error)) probeError |= line.rfind("Error checking access rights: ", 0) == 0;
    EXPECT_TRUE(probeError);
    EXPECT_FALSE(fs::exists(fs::path(bad) / "write.txt"));
}

TEST_F(FilePathsTest, EmptySaveFolderFallsBack) {
    LogCapture cap;
    FilePaths::SetApplicationSavePath("");
    EXPECT_EQ(FilePaths::LocalSavePath(), (root_ / "persistent").string());
    // The later getters follow the fallback too, not the empty path that was asked for.
    EXPECT_EQ(FilePaths::LocalVoicesPath(), (root_ / "persistent").string() + "/Voices/");
}

TEST_F(FilePathsTest, SuccessfulProbeLeavesNoFile) {
    fs::path folder = root_ / "new" / "deep";
    // Neither "new" nor "deep" exists yet. The check creates both and leaves them, taking away
    // only its probe file.
    EXPECT_TRUE(FilePaths::CanWriteToFolder(folder.string()));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder / "write.txt"));
}

TEST_F(FilePathsTest, ProbeReplacesAnOldProbeFileAndRemovesIt) {
    // Uses the probe's own file name, so whatever a user keeps under write.txt in a probed folder
    // is lost.
    std::ofstream(root_ / "write.txt") << "older content";
    EXPECT_TRUE(FilePaths::CanWriteToFolder(root_.string()));
    EXPECT_FALSE(fs::exists(root_ / "write.txt"));
}

TEST_F(FilePathsTest, FailedFolderCreationIsReportedAndThePathStillReturned) {
    std::ofstream(root_ / "file") << "x";
    std::string path = (root_ / "file" / "sub").string();
    LogCapture cap;
    // The path comes back even though nothing was created, so callers cannot learn of the failure
    // from the result; it shows only in the log.
    EXPECT_EQ(FilePaths::CreateMissingDirectory(path), path);
    auto errors = cap.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("[FilePath] ", 0), 0u);
}

TEST_F(FilePathsTest, LocalPathsBeforeTheSavePathIsSetThrowAndCreateNothing) {
    // SetUp has reset the state and set no save path. The local storage path throws as well,
    // although it lies under the persistent folder and not the save folder.
    for (auto get : {FilePaths::LocalVoicesPath, FilePaths::LocalPlotsDataPath, FilePaths::MicrophoneCalibrationPath,
                     FilePaths::SerializedLocalStoragePath}) {
        try {
            get();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "FilePaths: save path not set");
        }
    }
    // Appending the suffix to an empty save path would give this folder at the root of the file
    // system.
    EXPECT_FALSE(fs::exists("/Voices"));
    // Reading the save path itself does not throw; it gives an empty string while none is set.
    EXPECT_EQ(FilePaths::LocalSavePath(), "");
}

namespace {
// Restores one environment variable at the end of the scope, also when a test leaves early. The
// name is kept as a pointer, so it must outlive the guard, as a string literal does.
struct EnvGuard {
    explicit EnvGuard(const char* name) : name_(name) {
        // Copies the value, because the text behind getenv's pointer may change with a later
        // setenv. A variable that was not set stays nullopt and is unset again at the end.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};
} // namespace

TEST(FilePathsDefaults, PlatformFoldersFollowTheBaseDirectoryVariables) {
    // The guards come before the first setenv, so they hold the real values.
    EnvGuard data("XDG_DATA_HOME"), cache("XDG_CACHE_HOME"), home("HOME");
    FilePaths::Reset();
    ::setenv("XDG_DATA_HOME", "/var/data", 1);
    ::setenv("XDG_CACHE_HOME", "/var/cache", 1);
    EXPECT_EQ(FilePaths::PersistentDataPath(), "/var/data/quorvane");
    EXPECT_EQ(FilePaths::TemporaryCachePath(), "/var/cache/quorvane");
    ::setenv("XDG_DATA_HOME", "relative", 1); // ignored
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", "/home/someone", 1);
    // The changed variables take effect without a Reset, so the defaults are worked out on each
    // call and not kept.
    EXPECT_EQ(FilePaths::PersistentDataPath(), "/home/someone/.local/share/quorvane");
    EXPECT_EQ(FilePaths::TemporaryCachePath(), "/home/someone/.cache/quorvane");
    FilePaths::SetPersistentDataPath("/elsewhere");
    EXPECT_EQ(FilePaths::PersistentDataPath(), "/elsewhere");
    // An empty path removes the override, and the default from HOME applies again.
    FilePaths::SetPersistentDataPath("");
    EXPECT_EQ(FilePaths::PersistentDataPath(), "/home/someone/.local/share/quorvane");
}
