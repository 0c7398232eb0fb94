// Result files and the store of capture results by id.
#include "render/FileContainer.h"
#include "render/RenderCaptureStorage.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named after the test, so that tests running side by side do
// not meet each other's files.
class ResultFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("qv_result_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short may have left its folder behind. Old files would upset the
        // tests that check what exists.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string MakeFile(const std::string& name) {
        const fs::path file = folder / name;
        // The stream is a temporary and closes at the end of the statement, so the file is on disk
        // when the path is returned. Its content is one letter whatever the extension, which means
        // a type can only come from the name.
        std::ofstream(file) << "x";
        return file.string();
    }

    // The container is shared because the storage and the test both hold it, and the tests compare
    // the two pointers.
    std::shared_ptr<FileContainer> Container(const std::string& name) {
        auto c = std::make_shared<FileContainer>();
        c->SetName(name);
        c->SetFilePath(MakeFile(name));
        return c;
    }

    fs::path folder;
};

TEST_F(ResultFiles, MimeTypesByExactExtension) {
    // The match is exact: upper case .PNG and the longer .jpeg fall through to the general type,
    // just like an extension that is not in the table.
    const std::pair<const char*, const char*> cases[] = {
        {"a.png", "image/png"},        {"a.jpg", "image/jpeg"},       {"a.mp4", "video/mp4"},
        {"a.mkv", "video/x-matroska"}, {"a.gif", "image/gif"},        {"a.PNG", "application/octet-stream"},
        {"a.jpeg", "application/octet-stream"}, {"a.wav", "application/octet-stream"}, {"noextension", "application/octet-stream"},
    };
    for (const auto& [name, mime] : cases) {
        FileContainer c;
        c.SetFilePath(MakeFile(name));
        EXPECT_EQ(c.GetMimeType(), mime) << name;
        // The asset type is the extension as written, with its dot and its case. For a file
        // without one it is empty and not "none", which is kept for paths where no file is found.
        EXPECT_EQ(c.GetAssetType(), fs::path(name).extension().string()) << name;
    }
}

TEST_F(ResultFiles, AMissingFileHasNoTypeAndDeletesQuietly) {
    FileContainer c;
    c.SetFilePath(MakeFile("film.mp4"));
    EXPECT_EQ(c.GetAssetType(), ".mp4");
    c.Delete();
    // The container keeps its path after the delete. The type is looked up on disk at each call,
    // so the same object now answers "none" where it said ".mp4" before.
    EXPECT_FALSE(fs::exists(c.GetFilePath()));
    EXPECT_EQ(c.GetAssetType(), "none");
    EXPECT_EQ(c.GetMimeType(), "application/octet-stream");

    // Capturing starts after the first delete, so the log covers just the two deletes that find
    // nothing: a file already gone and a container that never had a path.
    engine::LogCapture log;
    c.Delete();
    FileContainer empty;
    empty.Delete();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(empty.GetAssetType(), "none");

    // A folder is not the file.
    FileContainer folderPath;
    // The folder carries a .png name, so a check of the extension or of mere existence would take
    // it for a picture.
    folderPath.SetFilePath((folder / "sub.png").string());
    fs::create_directories(folderPath.GetFilePath());
    EXPECT_EQ(folderPath.GetAssetType(), "none");
    folderPath.Delete();
    EXPECT_TRUE(fs::is_directory(folderPath.GetFilePath()));
}

TEST_F(ResultFiles, FieldsKeepWhatWasSet) {
    FileContainer c;
    EXPECT_FALSE(c.IsRecordingComplete());
    EXPECT_FALSE(c.GetSubtitleFile().has_value());
    c.SetRecordingComplete(true);
    c.SetThumbnail("iVBORw0KGgo=");
    c.SetName("untitled_video.mp4");
    c.SetSubtitleFile("subs.srt");
    EXPECT_TRUE(c.IsRecordingComplete());
    EXPECT_EQ(c.GetThumbnail(), "iVBORw0KGgo=");
    EXPECT_EQ(c.GetName(), "untitled_video.mp4");
    EXPECT_EQ(c.GetSubtitleFile(), "subs.srt");
    // Setting nullopt takes the subtitle file away again, back to the state of a new container.
    c.SetSubtitleFile(std::nullopt);
    EXPECT_FALSE(c.GetSubtitleFile().has_value());
}

TEST_F(ResultFiles, StashKeepsTheFirstContainerOfAnId) {
    RenderCaptureStorage storage;
    auto first = Container("first.png"), second = Container("second.png");
    storage.Stash("id", first);
    // The capture begins after the first stash, so the message found in it belongs to the second.
    engine::LogCapture log;
    storage.Stash("id", second);
    EXPECT_TRUE(log.Contains("Duplicate item exists, no stashing occured!"));
    EXPECT_EQ(storage.RetrieveStash("id"), first);
    EXPECT_EQ(storage.RetrieveStash("id"), first) << "retrieving keeps the entry";
    EXPECT_EQ(storage.RetrieveStash("other"), nullptr);
    EXPECT_EQ(storage.StashedCaptureFile("id"), first->GetFilePath());
    EXPECT_FALSE(storage.StashedCaptureFile("other").has_value());
}

TEST_F(ResultFiles, DeleteStashRemovesTheEntryAndItsFile) {
    RenderCaptureStorage storage;
    auto kept = Container("kept.png"), gone = Container("gone.png");
    storage.Stash("kept", kept);
    storage.Stash("gone", gone);

    // An id that was never stashed gives null and leaves both entries and their files alone.
    EXPECT_EQ(storage.DeleteStash("unknown"), nullptr);
    EXPECT_EQ(storage.Count(), 2u);
    EXPECT_TRUE(fs::exists(kept->GetFilePath()));

    // The container is handed back although its file is gone, so its path can still be read to
    // check the disk. A second delete of the same id finds no entry and gives null.
    EXPECT_EQ(storage.DeleteStash("gone"), gone);
    EXPECT_FALSE(fs::exists(gone->GetFilePath()));
    EXPECT_EQ(storage.RetrieveStash("gone"), nullptr);
    EXPECT_EQ(storage.DeleteStash("gone"), nullptr);
    EXPECT_TRUE(fs::exists(kept->GetFilePath()));
    EXPECT_EQ(storage.Count(), 1u);
}

} // namespace
} // namespace qv
