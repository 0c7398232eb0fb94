/*
 * Runs local and drive file handles against real files in a temporary folder that each test gets
 * empty and removes afterwards. Local handles are checked for name splitting, missing files, fresh
 * sizes and times, and copies that either finish or leave the destination as it was. Drive handles
 * work on a mirror file on disk and report to a store, here a recording one, so the tests can
 * compare what reached the disk with what was asked of the store. Written text reaches the file
 * when its stream is closed, so the order of write, discard and close matters throughout.
 */
#include "host/files/GoogleDriveFileHandle.h"
#include "host/tests/TestFiles.h"
#include "host/files/NormalFileHandle.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::LogCapture;
using qv::FileMode;
using qv::GoogleDriveFileHandle;
using qv::NormalFileHandle;

namespace {

using qv::test::ReadFile;
using qv::test::WriteFile;

// The fatal assertion returns from this helper only, so after a null stream the calling test goes
// on and fails at its own checks. Close comes last because it puts the written text in place.
void WriteThrough(qv::IFileHandle& handle, const std::string& text) {
    auto stream = handle.GetFileStream(FileMode::Create);
    ASSERT_NE(stream, nullptr);
    stream->Write(text);
    stream->Close();
}

// A store that records what the drive handles ask of it.
class RecordingStore : public qv::IFileWrapper {
public:
    bool IsRemote() const override { return true; }
    void RequestFiles(const std::string&, const std::string&, float, qv::FileListCallback) override {}
    void DownloadFiles(const std::vector<std::string>&, float, qv::FileListCallback) override {}
    // Notes the path and leaves the disk alone, which is why a mirror file is still there after
    // its handle was deleted.
    void DeleteFile(const std::string& path) override { deleted.push_back(path); }
    void Sync(const std::string& path) override { synced.push_back(path); }
    std::vector<qv::FileHandlePtr> ListFiles(const std::string&, const std::string&) override { return {}; }
    qv::FileHandlePtr FindFile(const std::string&, const std::string&) override { return nullptr; }
    qv::FileHandlePtr CreateFile(const std::string&) override { return nullptr; }
    std::optional<std::string> CreateDirectory(const std::string&) override { return std::nullopt; }
    std::optional<std::string> DeleteDirectory(const std::string&) override { return std::nullopt; }
    void AttachState() override {}
    void DetachState() override {}

    std::vector<std::string> deleted;
    std::vector<std::string> synced;
};

// A source whose stream fails part-way, like a disk read error.
class FailingSourceStream : public qv::Stream {
public:
    bool CanRead() const override { return true; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() override { return 10000; }
    std::int64_t Position() override { return 0; }
    void SetPosition(std::int64_t) override {}
    // The first call fills the whole requested range with 'n' and the second throws. A copy has
    // therefore already received data when the error arrives, which is the case that could damage
    // a destination.
    std::size_t Read(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t count) override {
        if (++reads > 1) throw qv::IOException("read error");
        std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(offset), count, 'n');
        return count;
    }
    void Write(std::span<const std::uint8_t>, std::size_t, std::size_t) override {}
    std::int64_t Seek(std::int64_t, qv::SeekOrigin) override { return 0; }
    void SetLength(std::int64_t) override {}
    void Flush() override {}
    void Close() override {}
    int reads = 0;
};

class FailingSource : public NormalFileHandle {
public:
    using NormalFileHandle::NormalFileHandle;
    // No file lies behind this handle. It claims to exist all the same, so that a copy is not
    // taken for one of a missing source.
    bool Exists() const override { return true; }
    std::unique_ptr<qv::Stream> GetFileStream(FileMode) override { return std::make_unique<FailingSourceStream>(); }
};

class FileHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folders.
        // Removing the folder first clears what an aborted run with the same id may have left.
        root_ = fs::temp_directory_path() / ("qv_filehandle_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

} // namespace

TEST_F(FileHandleTest, NameParts) {
    struct Case {
        const char* name;
        const char* extension;
        const char* withoutExtension;
    };
    // The extension starts at the last dot and keeps it, so "archive.tar.gz" splits into
    // "archive.tar" and ".gz". A leading dot counts too, which leaves ".hidden" without a base
    // name. A trailing dot belongs to neither part: "trail." gives "trail" and an empty extension.
    // Letter case is kept.
    const Case cases[] = {
        {"a.png", ".png", "a"},           {"archive.tar.gz", ".gz", "archive.tar"},
        {"noext", "", "noext"},           {".hidden", ".hidden", ""},
        {"trail.", "", "trail"},          {"a.B.QuorDoc", ".QuorDoc", "a.B"},
    };
    for (const auto& c : cases) {
        // None of these files is created; the parts come from the path alone.
        NormalFileHandle handle(root_ / c.name);
        EXPECT_EQ(handle.Name(), c.name);
        EXPECT_EQ(handle.Extension(), c.extension) << c.name;
        EXPECT_EQ(handle.NameWithoutExtension(), c.withoutExtension) << c.name;
    }
}

TEST_F(FileHandleTest, MissingLocalFile) {
    NormalFileHandle handle(root_ / "missing.wav");
    EXPECT_FALSE(handle.Exists());
    EXPECT_EQ(handle.GetText(), std::nullopt);
    EXPECT_EQ(handle.Length(), 0);
    EXPECT_EQ(handle.LastWriteTime(), qv::FileTime{});
    // Deleting a missing file has to pass quietly, since an exception here would fail the test.
    handle.Delete();
    LogCapture log;
    EXPECT_EQ(handle.GetFileStream(FileMode::Open), nullptr);
    EXPECT_TRUE(log.Contains("Unable to open file: " + handle.FullName() + " error: "));
    EXPECT_FALSE(handle.Internal());
    EXPECT_FALSE(handle.PreInstalled());
}

TEST_F(FileHandleTest, LocalFileLifecycle) {
    // "sub" is not on disk, so the ".." must be folded away in the path text. Handed over
    // unfolded, the path could not be opened on Linux.
    NormalFileHandle handle(root_ / "sub" / ".." / "a.txt");
    EXPECT_EQ(handle.FullName(), (root_ / "a.txt").string());
    EXPECT_EQ(handle.InternalPath(), handle.FullName());

    WriteThrough(handle, "hello");
    EXPECT_TRUE(handle.Exists());
    EXPECT_EQ(handle.Length(), 5);
    EXPECT_EQ(handle.GetText(), "hello");
    EXPECT_NE(handle.CreationTime(), qv::FileTime{});
    // The second of slack allows for file times and the system clock not agreeing exactly.
    EXPECT_LE(handle.LastWriteTime(), std::chrono::system_clock::now() + std::chrono::seconds(1));

    // Goes around the handle, so the new length of 11 can only come from asking the disk again.
    WriteFile(root_ / "a.txt", "longer text");
    EXPECT_EQ(handle.Length(), 11);  // not cached

    handle.Delete();
    EXPECT_FALSE(fs::exists(root_ / "a.txt"));
}

TEST_F(FileHandleTest, TextKeepsTheByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    WriteFile(root_ / "bom.json", bom + "{}");
    NormalFileHandle handle(root_ / "bom.json");
    // Five bytes are expected, the three of the mark and the two braces, so a caller that parses
    // the text has to cope with the mark itself.
    EXPECT_EQ(handle.GetText(), bom + "{}");
}

TEST_F(FileHandleTest, CopyMovesEveryChunk) {
    std::string content;
    // The letters repeat every 26 bytes, so a block of any size that is not a multiple of 26 shows
    // up if it lands in the wrong place. The last byte, at index 4999, is 'h' because 4999 % 26 is
    // 7.
    for (int i = 0; i < 5000; ++i) content.push_back(static_cast<char>('a' + i % 26));
    WriteFile(root_ / "src.bin", content);
    WriteFile(root_ / "dst.bin", "old");
    NormalFileHandle source(root_ / "src.bin");
    NormalFileHandle destination(root_ / "dst.bin");
    source.CopyFile(destination);
    EXPECT_EQ(ReadFile(root_ / "dst.bin"), content);

    // Onto itself: the replacing write reads the old file to the end first.
    source.CopyFile(source);
    EXPECT_EQ(ReadFile(root_ / "src.bin"), content);
}

TEST_F(FileHandleTest, CopyOfAMissingFileLeavesTheDestination) {
    WriteFile(root_ / "dst.bin", "old");
    NormalFileHandle source(root_ / "missing.bin");
    NormalFileHandle destination(root_ / "dst.bin");
    // A missing source raises no error, and the destination must not be emptied before that is
    // noticed.
    source.CopyFile(destination);
    EXPECT_EQ(ReadFile(root_ / "dst.bin"), "old");
}

TEST_F(FileHandleTest, AFailedCopyKeepsTheDestinationsOldContent) {
    WriteFile(root_ / "dst.bin", "old content");
    FailingSource source(root_ / "src.bin");
    NormalFileHandle destination(root_ / "dst.bin");
    EXPECT_THROW(source.CopyFile(destination), qv::IOException);
    EXPECT_EQ(ReadFile(root_ / "dst.bin"), "old content");
    // One entry means dst.bin is alone in the folder: the failed copy left no half-written helper
    // file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(FileHandleTest, DriveHandleWithoutMirrorFileGivesNoStream) {
    auto store = std::make_shared<RecordingStore>();
    GoogleDriveFileHandle handle((root_ / "mirror.quordoc").string(), store);
    // Even the modes that normally create a file give null here, so a drive handle cannot bring
    // its mirror into being.
    for (FileMode mode : {FileMode::Open, FileMode::Create, FileMode::OpenOrCreate, FileMode::Append}) {
        EXPECT_EQ(handle.GetFileStream(mode), nullptr) << qv::FileModeName(mode);
    }
    EXPECT_EQ(handle.GetText(), std::nullopt);
    // With no mirror on disk the request ends in the handle and does not reach the store.
    handle.Delete();
    EXPECT_TRUE(store->deleted.empty());
    EXPECT_FALSE(fs::exists(root_ / "mirror.quordoc"));
}

TEST_F(FileHandleTest, DriveStreamSyncsOnCloseOfAWritingMode) {
    const fs::path mirror = root_ / "mirror.quordoc";
    WriteFile(mirror, "old");
    auto store = std::make_shared<RecordingStore>();
    GoogleDriveFileHandle handle(mirror.string(), store);
    EXPECT_EQ(handle.FullName(), mirror.string());
    EXPECT_EQ(handle.InternalPath(), mirror.string());

    auto reading = handle.GetFileStream(FileMode::Open);
    ASSERT_NE(reading, nullptr);
    reading->Close();
    EXPECT_TRUE(store->synced.empty());

    auto writing = handle.GetFileStream(FileMode::Create);
    ASSERT_NE(writing, nullptr);
    writing->Write(std::string("new"));
    // Until Close the text is held apart from the mirror, so a reader still sees the old content.
    EXPECT_EQ(ReadFile(mirror), "old");
    writing->Close();
    // Closing twice must push once; the comparison below fails if the path was recorded a second
    // time.
    writing->Close();
    EXPECT_EQ(store->synced, std::vector<std::string>{mirror.string()});
    EXPECT_EQ(ReadFile(mirror), "new");

    // A write that was given up is neither kept nor pushed.
    auto abandoned = handle.GetFileStream(FileMode::Create);
    abandoned->Write(std::string("partial"));
    // Discard has to come before Close, which would otherwise keep the partial text and push it.
    abandoned->Discard();
    abandoned->Close();
    // The single entry is the one from the finished write above.
    EXPECT_EQ(store->synced.size(), 1u);
    EXPECT_EQ(handle.GetText(), "new");

    handle.Delete();
    EXPECT_EQ(store->deleted, std::vector<std::string>{mirror.string()});
    EXPECT_TRUE(fs::exists(mirror));  // the store decides
}
