/*
 * Checks FileStream against real files: what each open mode does, how the position moves, and when
 * written bytes become visible under the file's name. The replacing modes get most of the
 * attention: old content has to survive until Close succeeds, and an abandoned or failed write may
 * leave no extra file behind. Each test starts with an empty folder from the fixture, and listing
 * that folder is how leftovers are noticed.
 */
#include "host/files/FileStream.h"
#include "host/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using qv::FileMode;
using qv::FileStream;
using qv::SeekOrigin;

namespace {

using qv::test::ReadFile;
using qv::test::WriteFile;

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name depends on the process alone, so tests in one process reuse the folder in turn
        // and each has to clear it first.
        root_ = fs::temp_directory_path() / ("qv_filestream_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test that stops early can leave the folder without write permission, and then its
        // entries could not be removed.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_);
    }
    // Everything in the folder, so that leftover temporary files show.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so sort before comparing.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root_;
};

} // namespace

TEST_F(FileStreamTest, CreateReplacesTheFileOnlyWhenClosed) {
    const fs::path file = root_ / "doc.quordoc";
    // Longer than the new text on purpose: overwriting in place would leave "new content that is
    // longer" instead of "new".
    WriteFile(file, "old content that is longer");
    FileStream stream(file.string(), FileMode::Create);
    stream.Write(std::string("new"));
    EXPECT_EQ(ReadFile(file), "old content that is longer");
    // The length is that of the pending content, 3, while the file on disk still holds 26 bytes.
    EXPECT_EQ(stream.Length(), 3);
    stream.Close();
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.quordoc"});
}

// Covers both ways to give up a replacement: an explicit Discard, after which Close must not
// publish anything, and destruction without Close.
TEST_F(FileStreamTest, AnAbandonedReplacingWriteKeepsTheOldFile) {
    const fs::path file = root_ / "doc.quordoc";
    WriteFile(file, "old");
    {
        FileStream discarded(file.string(), FileMode::Create);
        discarded.Write(std::string("partial"));
        discarded.Discard();
        discarded.Close();
    }
    {
        FileStream dropped(file.string(), FileMode::Truncate);
        dropped.Write(std::string("never closed"));
    }
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.quordoc"});
}

TEST_F(FileStreamTest, AFailingWriteKeepsTheOldFile) {
    const fs::path file = root_ / "doc.quordoc";
    WriteFile(file, "precious");
    // A file-size limit makes the kernel refuse the write, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the stream can turn into an exception.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Lowers just the soft limit, so an unprivileged process can raise it again. The 65536 bytes
    // written below go far beyond 1024.
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    bool threw = false;
    try {
        // Either Write or Close may report the failure, as buffering decides when the kernel sees
        // the bytes. The stream is destroyed inside the try block, before the folder is checked
        // for leftovers.
        FileStream stream(file.string(), FileMode::Create);
        const std::vector<std::uint8_t> big(64 * 1024, 'x');
        stream.Write(big);
        stream.Close();
    } catch (const qv::IOException&) {
        threw = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and handler apply to the whole process, so both are restored before the checks and
    // later tests.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadFile(file), "precious");
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.quordoc"});
}

TEST_F(FileStreamTest, AReadOnlyFolderRefusesTheWriteAndKeepsTheFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const fs::path file = root_ / "doc.quordoc";
    WriteFile(file, "precious");
    // Without write permission on the folder no entry can be created in it, although the file
    // itself remains writable. Expecting the constructor to throw shows that a replacement is
    // refused on opening, not at the first write.
    fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(FileStream(file.string(), FileMode::Create), qv::IOException);
    fs::permissions(root_, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(file), "precious");
}

TEST_F(FileStreamTest, ModesOpenAsThePlatformDoes) {
    struct Case {
        FileMode mode;
        bool existsBefore;
        bool opens;
        std::string after;  // content after writing "xy" and closing
    };
    // The old content "abd" tells the modes apart after writing "xy": writing from the start keeps
    // the tail and gives "xyd", emptying first gives "xy", and appending gives "abdxy".
    const Case cases[] = {
        {FileMode::Open, false, false, ""},          {FileMode::Open, true, true, "xyd"},
        {FileMode::OpenOrCreate, false, true, "xy"}, {FileMode::OpenOrCreate, true, true, "xyd"},
        {FileMode::CreateNew, false, true, "xy"},    {FileMode::CreateNew, true, false, ""},
        {FileMode::Create, false, true, "xy"},       {FileMode::Create, true, true, "xy"},
        {FileMode::Truncate, false, false, ""},      {FileMode::Truncate, true, true, "xy"},
        {FileMode::Append, false, true, "xy"},       {FileMode::Append, true, true, "abdxy"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(qv::FileModeName(c.mode)) + (c.existsBefore ? " existing" : " missing"));
        // A new name for each case, so none sees the file of an earlier one.
        const fs::path file = root_ / ("f" + std::to_string(n++));
        if (c.existsBefore) WriteFile(file, "abd");
        if (!c.opens) {
            EXPECT_THROW(FileStream(file.string(), c.mode), qv::IOException);
            // A refused open must neither create a missing file nor remove an existing one.
            EXPECT_EQ(fs::exists(file), c.existsBefore);
            continue;
        }
        FileStream stream(file.string(), c.mode);
        EXPECT_TRUE(stream.CanWrite());
        EXPECT_EQ(stream.CanRead(), c.mode != FileMode::Append);
        stream.Write(std::string("xy"));
        stream.Close();
        EXPECT_EQ(ReadFile(file), c.after);
    }
}

TEST_F(FileStreamTest, ReadsAndWritesInterleaveAtThePosition) {
    const fs::path file = root_ / "data.bin";
    WriteFile(file, "0123456789");
    FileStream stream(file.string(), FileMode::Open);
    std::vector<std::uint8_t> buffer(4);
    EXPECT_EQ(stream.Read(buffer), 4u);
    // Reading 0123 leaves the position at 4, so "ab" replaces 4 and 5 and the file becomes
    // 0123ab6789. The next read continues at 6.
    stream.Write(std::string("ab"));
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(stream.Read(buffer, 0, 2), 2u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2), "67");
    EXPECT_EQ(stream.Seek(-1, SeekOrigin::End), 9);
    // One byte is left of the four asked for: a short count is normal near the end, and 0 means
    // the end is reached.
    EXPECT_EQ(stream.Read(buffer), 1u);
    EXPECT_EQ(stream.Read(buffer), 0u);
    // Cuts the file while the position, 10, lies beyond the new end.
    stream.SetLength(3);
    stream.Close();
    EXPECT_EQ(ReadFile(file), "012");
}

TEST_F(FileStreamTest, ReadFillsFromTheOffsetAndChecksTheRange) {
    const fs::path file = root_ / "data.bin";
    WriteFile(file, std::string(200, 'z'));
    FileStream stream(file.string(), FileMode::Open);
    std::vector<std::uint8_t> buffer(100, 0);
    // The file has 200 bytes, so the request limits the count, not the end of the file. The ten
    // bytes before the offset must keep their zeros.
    EXPECT_EQ(stream.Read(buffer, 10, 90), 90u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 10, 0), 10);
    EXPECT_EQ(std::count(buffer.begin() + 10, buffer.end(), 'z'), 90);
    // 10 + 91 is 101, one more than the buffer holds. On the next line the offset alone is out of
    // range, which is refused even for a count of 0.
    EXPECT_THROW(stream.Read(buffer, 10, 91), std::out_of_range);
    EXPECT_THROW(stream.Read(buffer, 101, 0), std::out_of_range);
}

TEST_F(FileStreamTest, AFolderIsNotAFile) {
    for (FileMode mode : {FileMode::Open, FileMode::Create, FileMode::OpenOrCreate}) {
        EXPECT_THROW(FileStream(root_.string(), mode), qv::IOException) << qv::FileModeName(mode);
    }
}

// If Close puts a new file in the old one's place, that file would have default permissions. The
// execute bit makes the loss visible, since newly created files normally lack it.
TEST_F(FileStreamTest, ReplacingKeepsThePermissionsOfTheOldFile) {
    const fs::path file = root_ / "script.sh";
    WriteFile(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    FileStream stream(file.string(), FileMode::Create);
    stream.Write(std::string("new"));
    stream.Close();
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
}
