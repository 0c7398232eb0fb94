// Whole-or-nothing file replacement: the old file survives every failed step, and no temporary
// is left behind.
#include "engine/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and clears the fault hook afterwards. Because the
// folder starts empty, whatever lies in it beside the target was left there by the test.
class AtomicFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qv-atomic-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder of the same name may remain from an earlier run; its
        // files would show up as leftovers.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The hook is static and outlasts the test that set it, even when a failed ASSERT leaves
        // early. It may also refer to that test's local variables.
        AtomicFileWriter::SetFaultHookForTesting({});
        fs::remove_all(dir_);
    }

    // Reads the whole file in binary, so line ends stay as written. A file that cannot be opened
    // also gives an empty string.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Truncates what was there. The stream is a temporary, so the file is closed and flushed by
    // the end of the statement.
    static void Put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    // Every file in the folder but the target.
    std::vector<std::string> Leftovers(const fs::path& target) const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path() != target) out.push_back(entry.path().filename().string());
        }
        return out;
    }
    // A view, not a copy: with a literal as argument the string behind it lives until the end of
    // the calling statement, so the result may be passed on but not stored.
    static std::span<const std::uint8_t> Bytes(const std::string& text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }

    fs::path dir_;
};

TEST_F(AtomicFileWriterTest, ReplacesTheFileWholeAndLeavesNoTemporary) {
    const fs::path target = dir_ / "picture.png";
    // Longer than the new text, so writing over it in place would leave a tail of old characters
    // behind "new".
    Put(target, "old contents that are longer than the new ones");
    std::string error;
    ASSERT_TRUE(AtomicFileWriter::WriteFile(target, Bytes("new"), &error)) << error;
    EXPECT_EQ(Read(target), "new");
    EXPECT_TRUE(Leftovers(target).empty());

    // A new file, written in pieces.
    const fs::path fresh = dir_ / "fresh.bin";
    AtomicFileWriter writer(fresh);
    ASSERT_TRUE(writer.Open()) << writer.Error();
    EXPECT_FALSE(fs::exists(fresh));  // nothing appears under the name before the commit
    ASSERT_TRUE(writer.Write("ab", 2));
    ASSERT_TRUE(writer.Write(Bytes("cd")));
    EXPECT_EQ(writer.BytesWritten(), 4u);
    ASSERT_TRUE(writer.Commit()) << writer.Error();
    EXPECT_EQ(Read(fresh), "abcd");
    EXPECT_FALSE(writer.Write("x", 1));  // a committed writer takes no more
}

TEST_F(AtomicFileWriterTest, TemporariesHaveUniqueNamesWithTheGivenSuffix) {
    const fs::path target = dir_ / "marker.json";
    // Both writers aim at the same target and are open at the same time, so a name made from
    // target and suffix alone would clash.
    AtomicFileWriter first(target, ".part");
    AtomicFileWriter second(target, ".part");
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    // The temporary sits beside its target because a rename can replace a file in one step only
    // within a single file system.
    EXPECT_EQ(first.TemporaryPath().parent_path(), dir_);
    EXPECT_EQ(first.TemporaryPath().extension(), ".part");
    // rfind with position 0 tests for a prefix: the name begins with the target's full name and a
    // dot, followed by the unique part.
    EXPECT_EQ(first.TemporaryPath().filename().string().rfind("marker.json.", 0), 0u);

    // A stale file under the old fixed name does not get in the way.
    Put(dir_ / "marker.json.part", "stale");
    ASSERT_TRUE(first.Write(Bytes("1")));
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(Read(target), "1");
    EXPECT_EQ(Read(dir_ / "marker.json.part"), "stale");
}

TEST_F(AtomicFileWriterTest, AnUncommittedWriterRemovesItsTemporary) {
    const fs::path target = dir_ / "kept.txt";
    Put(target, "kept");
    {
        AtomicFileWriter writer(target);
        // Writes without calling Open first; the writer opens its temporary when it is needed.
        ASSERT_TRUE(writer.Write(Bytes("half of it")));
        EXPECT_TRUE(fs::exists(writer.TemporaryPath()));
    }
    // The writer went out of scope without a commit, so its destructor has removed the temporary
    // and the target was not touched.
    EXPECT_EQ(Read(target), "kept");
    EXPECT_TRUE(Leftovers(target).empty());

    AtomicFileWriter discarded(target);
    ASSERT_TRUE(discarded.Write(Bytes("x")));
    // Removes the temporary at once, while the writer itself still exists.
    discarded.Discard();
    EXPECT_TRUE(Leftovers(target).empty());
}

TEST_F(AtomicFileWriterTest, AFailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporary) {
    using Step = AtomicFileWriter::Step;
    const Step steps[] = {Step::Open, Step::Write, Step::Sync, Step::Close, Step::Rename};
    for (const Step failing : steps) {
        SCOPED_TRACE(static_cast<int>(failing));
        const fs::path target = dir_ / "data.bin";
        Put(target, "the old picture");
        // The hook is asked at each step and returns an errno value to make it fail, or 0 to let
        // it go ahead. ENOSPC is used since it also has a message of its own for the user.
        AtomicFileWriter::SetFaultHookForTesting(
            [failing](Step step, const fs::path&) { return step == failing ? ENOSPC : 0; });
        std::string error;
        EXPECT_FALSE(AtomicFileWriter::WriteFile(target, Bytes("the new picture, cut short"), &error));
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_EQ(Read(target), "the old picture");
        EXPECT_TRUE(Leftovers(target).empty());
        // The same failure through a writer of its own says what the user is told.
        AtomicFileWriter writer(target);
        // Early steps can fail in Write and the later ones in Commit. Either makes the whole
        // expression false, so one line serves all five steps.
        EXPECT_FALSE(writer.Write(Bytes("x")) && writer.Commit());
        EXPECT_TRUE(writer.OutOfSpace());
        EXPECT_EQ(writer.UserMessage(), AtomicFileWriter::NO_SPACE_MESSAGE);
        AtomicFileWriter::SetFaultHookForTesting({});
    }
    // Now the first step already fails, with a cause other than a full disk, and the user message
    // is then simply the error text.
    AtomicFileWriter::SetFaultHookForTesting([](Step, const fs::path&) { return EIO; });
    AtomicFileWriter other(dir_ / "other.bin");
    EXPECT_FALSE(other.Write(Bytes("x")));
    EXPECT_FALSE(other.OutOfSpace());
    EXPECT_EQ(other.UserMessage(), other.Error()) << "another cause is named as it is";
    AtomicFileWriter::SetFaultHookForTesting({});
}

TEST_F(AtomicFileWriterTest, AFailedWriterStaysFailed) {
    const fs::path target = dir_ / "once.bin";
    int calls = 0;
    AtomicFileWriter::SetFaultHookForTesting([&calls](AtomicFileWriter::Step step, const fs::path&) {
        // The step is compared first, so the counter moves on Write steps alone and an Open does
        // not count. The first write sees 0 and passes, the second sees 1 and fails.
        return step == AtomicFileWriter::Step::Write && calls++ == 1 ? EIO : 0;
    });
    AtomicFileWriter writer(target);
    EXPECT_TRUE(writer.Write(Bytes("first")));
    EXPECT_FALSE(writer.Write(Bytes("second")));
    // With the hook gone nothing would make the next write fail, so its refusal must come from the
    // writer remembering the earlier error.
    AtomicFileWriter::SetFaultHookForTesting({});
    EXPECT_FALSE(writer.Write(Bytes("third")));
    EXPECT_FALSE(writer.Commit());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(Leftovers(target).empty());
}

TEST_F(AtomicFileWriterTest, AFolderThatIsNotThereIsAClearError) {
    std::string error;
    // The writer does not create missing parent folders; it reports the path it could not use.
    EXPECT_FALSE(AtomicFileWriter::WriteFile(dir_ / "missing" / "file.bin", Bytes("x"), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    // "none" does not exist, so nothing is left out of the listing and the whole folder has to be
    // empty, without a newly made "missing" in it.
    EXPECT_TRUE(Leftovers(dir_ / "none").empty());
}

} // namespace
} // namespace engine
