/*
 * Exercises NormalFileWrapper as a store confined to one root folder: finding, listing, creating
 * and deleting by name, and refusing names that lead elsewhere. The fixture places a folder with a
 * secret file beside the root, so an escape would reach something real and be noticed. Lookups,
 * listings and folder calls are expected to report a refusal through an empty result, while
 * CreateFile throws; the refusals are also looked for in the log. The remaining tests cover
 * requests that answer at once, Sync, and attaching a thread.
 */
#include "host/files/NormalFileWrapper.h"

#include "engine/Log.h"
#include "native/Jni.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::LogCapture;
using qv::NormalFileWrapper;

namespace {

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is on disk when the
    // function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> NamesOf(const std::vector<qv::FileHandlePtr>& handles) {
    std::vector<std::string> names;
    for (const auto& handle : handles) names.push_back(handle->Name());
    return names;
}

class FileWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("qv_filewrapper_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        root_ = base_ / "Plots";
        // A sibling of the root, so "../outside" names a folder that really exists.
        outside_ = base_ / "outside";
        fs::create_directories(root_);
        fs::create_directories(outside_);
        WriteFile(outside_ / "secret.txt", "secret");
        // FilePaths hands out roots with a trailing "/".
        store_ = std::make_unique<NormalFileWrapper>(root_.string() + "/");
    }
    void TearDown() override { fs::remove_all(base_); }

    fs::path base_, root_, outside_;
    std::unique_ptr<NormalFileWrapper> store_;
};

} // namespace

TEST_F(FileWrapperTest, RequestsAnswerAtOnceWithNothing) {
    int calls = 0;
    store_->RequestFiles("", "*.png", 5, [&](std::vector<std::string> found) {
        EXPECT_TRUE(found.empty());
        ++calls;
    });
    // Checked right after the call: the callback has to run before RequestFiles returns, and
    // exactly once.
    EXPECT_EQ(calls, 1);
    store_->DownloadFiles({"a.png"}, 5, [&](std::vector<std::string> found) {
        EXPECT_TRUE(found.empty());
        ++calls;
    });
    EXPECT_EQ(calls, 2);
    // A null callback must be accepted by both requests.
    store_->RequestFiles("", "*.png", 5, nullptr);
    store_->DownloadFiles({}, 5, nullptr);
    EXPECT_FALSE(store_->IsRemote());
}

TEST_F(FileWrapperTest, FindFileLooksUnderTheRoot) {
    EXPECT_EQ(store_->FindFile("", "a.quordoc"), nullptr);
    WriteFile(root_ / "a.quordoc", "doc");
    auto found = store_->FindFile("", "a.quordoc");
    ASSERT_NE(found, nullptr);
    // The root was given with a trailing slash, which must not be doubled in the full name.
    EXPECT_EQ(found->FullName(), (root_ / "a.quordoc").string());
    EXPECT_FALSE(found->PreInstalled());

    WriteFile(root_ / "id1" / "line.wav", "wav");
    ASSERT_NE(store_->FindFile("id1", "line.wav"), nullptr);
    // The name is present but belongs to a folder, so looking for a file must not return it.
    fs::create_directories(root_ / "id1" / "folder.wav");
    EXPECT_EQ(store_->FindFile("id1", "folder.wav"), nullptr);
}

TEST_F(FileWrapperTest, ListFilesFiltersAndOrdersByName) {
    // A folder that does not exist lists as empty and does not throw.
    EXPECT_TRUE(store_->ListFiles("abc", "*.wav").empty());
    for (const char* name : {"c.wav", "a.wav", "B.wav", "b.phonemes", "a.WAV", "ab.wav.bak"}) {
        WriteFile(root_ / "abc" / name, name);
    }
    fs::create_directories(root_ / "abc" / "dir.wav");
    WriteFile(root_ / "abc" / "nested" / "deep.wav", "x");

    // Order is by byte value, so the capital B comes before a. The pattern is case-sensitive and
    // has to cover the whole name, which drops a.WAV and ab.wav.bak; dir.wav is a folder, and
    // deep.wav lies one level down.
    EXPECT_EQ(NamesOf(store_->ListFiles("abc", "*.wav")), (std::vector<std::string>{"B.wav", "a.wav", "c.wav"}));
    EXPECT_EQ(NamesOf(store_->ListFiles("abc", "?.phonemes")), std::vector<std::string>{"b.phonemes"});
    // Six files were written directly into abc; the two subfolders are not counted.
    EXPECT_EQ(store_->ListFiles("abc", "*").size(), 6u);
    WriteFile(root_ / "top.png", "png");
    EXPECT_EQ(NamesOf(store_->ListFiles("", "*.png")), std::vector<std::string>{"top.png"});
}

TEST_F(FileWrapperTest, Wildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // The "abcbd" case needs backtracking: if the star takes nothing, "b?" matches "bc" and leaves
    // "bd" over, so the star has to grow to "bc" and let "b?" match "bd". Brackets are plain
    // characters, an empty pattern does not match "x", and a star also matches an empty name.
    const Case cases[] = {
        {"a.png", "*.png", true},    {"a.png", "*.PNG", false},      {"a.png.tmp", "*.png", false},
        {"a.png", "?.png", true},    {"ab.png", "?.png", false},     {"a.b.c", "*.*", true},
        {"abc", "a*c", true},        {"ac", "a*c", true},            {"abcbd", "a*b?", true},
        {"x", "", false},            {"", "*", true},                {"a[1].png", "a[1].png", true},
        {"aaa", "*a*a*a*", true},    {"aa", "*a*a*a*", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalFileWrapper::MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST_F(FileWrapperTest, FoldersAndCreatedFiles) {
    auto created = store_->CreateDirectory("id2");
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(fs::is_directory(*created));
    EXPECT_EQ(fs::path(*created), root_ / "id2");
    // Creating an existing folder succeeds and returns the same path as the first call.
    EXPECT_EQ(store_->CreateDirectory("id2"), created);

    // Yields just a handle; the file appears once a stream opened from it is written and closed.
    auto file = store_->CreateFile("id2/line.wav");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->Exists());  // nothing on disk until written
    auto stream = file->GetFileStream(qv::FileMode::Create);
    stream->Write(std::string("RIFF"));
    stream->Close();
    EXPECT_EQ(file->GetText(), "RIFF");

    EXPECT_EQ(store_->DeleteDirectory("missing"), std::nullopt);
    // The folder still holds line.wav, so deletion covers its contents. The result is the deleted
    // path, or nullopt where there was no folder.
    EXPECT_EQ(store_->DeleteDirectory("id2"), created);
    EXPECT_FALSE(fs::exists(root_ / "id2"));
}

TEST_F(FileWrapperTest, NamesThatWouldLeaveTheStoreAreRefused) {
    // The link's own name looks harmless and lies under the root, so checking the text of a name
    // is not enough; its target has to be resolved.
    fs::create_directory_symlink(outside_, root_ / "link");
    // "a/../../outside" climbs from Plots/a to the folder above Plots. The last name needs an
    // explicit length of 3, as a plain literal would end at the zero byte.
    const std::string bad[] = {
        "/etc",      outside_.string(), "..",   "../outside", "a/../../outside", "./a", "a//b",
        "a/",        "a\\..\\b",        ".",    "link",       "link/secret.txt",
        std::string("a\0b", 3),
    };
    for (const auto& name : bad) {
        SCOPED_TRACE(name);
        // A new capture for each name, so a message logged for an earlier one cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_TRUE(store_->ListFiles(name, "*").empty());
        EXPECT_EQ(store_->FindFile(name, "secret.txt"), nullptr);
        EXPECT_EQ(store_->FindFile("", name), nullptr);
        EXPECT_THROW(store_->CreateFile(name), std::invalid_argument);
        // For "link" this would create x in the outside folder, which the check at the end of the
        // test looks for.
        EXPECT_EQ(store_->CreateDirectory(name + "/x"), std::nullopt);
        EXPECT_EQ(store_->DeleteDirectory(name), std::nullopt);
        EXPECT_TRUE(log.Contains("refused the name"));
    }
    // A file name is one part; an empty name is no file or folder.
    WriteFile(root_ / "id" / "x.wav", "x");
    // The file exists, so null here shows that a path was refused as a file name, not that nothing
    // was found.
    EXPECT_EQ(store_->FindFile("", "id/x.wav"), nullptr);
    EXPECT_THROW(store_->CreateFile(""), std::invalid_argument);
    EXPECT_EQ(store_->CreateDirectory(""), std::nullopt);
    EXPECT_EQ(store_->DeleteDirectory(""), std::nullopt);

    EXPECT_TRUE(fs::exists(outside_ / "secret.txt"));
    EXPECT_TRUE(fs::exists(root_ / "id" / "x.wav"));
    EXPECT_FALSE(fs::exists(outside_ / "x"));
}

TEST_F(FileWrapperTest, ListingSkipsLinksThatLeadOut) {
    WriteFile(root_ / "id" / "own.png", "png");
    // Matches the pattern and resolves to an ordinary file; only where it leads keeps it off the
    // list.
    fs::create_symlink(outside_ / "secret.txt", root_ / "id" / "leak.png");
    EXPECT_EQ(NamesOf(store_->ListFiles("id", "*.png")), std::vector<std::string>{"own.png"});
}

TEST_F(FileWrapperTest, DeleteFileStaysInsideTheRoot) {
    WriteFile(root_ / "a.png", "png");
    // Takes a full path, unlike the calls that take names relative to the root.
    store_->DeleteFile((root_ / "a.png").string());
    EXPECT_FALSE(fs::exists(root_ / "a.png"));
    // Deleting a missing file must pass without an exception.
    store_->DeleteFile((root_ / "missing.png").string());

    LogCapture log;
    store_->DeleteFile((outside_ / "secret.txt").string());
    // Begins with the root's own path, so comparing prefixes without resolving ".." would let it
    // through.
    store_->DeleteFile((root_ / ".." / "outside" / "secret.txt").string());
    EXPECT_TRUE(fs::exists(outside_ / "secret.txt"));
    EXPECT_TRUE(log.Contains("refused the name"));

    // A folder is not a file.
    fs::create_directories(root_ / "folder");
    store_->DeleteFile((root_ / "folder").string());
    EXPECT_TRUE(fs::exists(root_ / "folder"));
}

TEST_F(FileWrapperTest, SyncOnlyLogsAndStateAttachesTheThread) {
    LogCapture log;
    store_->Sync((root_ / "a.png").string());
    EXPECT_TRUE(log.Contains("No meaningful sync action can be taken using: NormalFileWrapper"));

    // Attachment belongs to a thread, so a new one gives a known start and leaves the test's own
    // thread alone.
    std::thread worker([&] {
        store_->AttachState();
        EXPECT_TRUE(native::Jni::IsCurrentThreadAttached());
        store_->DetachState();
        EXPECT_FALSE(native::Jni::IsCurrentThreadAttached());
    });
    // The worker uses the fixture by reference, and destroying an unjoined std::thread ends the
    // program.
    worker.join();
}
