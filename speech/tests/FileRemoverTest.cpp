/*
 * Runs FileRemover::Remove on real paths in a temporary directory and checks both its result and
 * what is left on disk: true for a file or a link, false for a missing path, an empty one or a
 * directory.
 */
#include "speech/FileRemover.h"

#include "SpeechTestSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace qv::testing;

TEST(FileRemoverTest, TheNameGoesAtOnceOnlyForFiles) {
    SpeechTempDir dir;
    const fs::path file = dir.Root() / "line.wav";
    WriteBytes(file, Bytes(300000, 0x11));
    EXPECT_TRUE(FileRemover::Remove(file.string()));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(FileRemover::Remove(file.string()));
    EXPECT_FALSE(FileRemover::Remove(""));

    const fs::path folder = dir.Root() / "folder.wav";
    fs::create_directories(folder);
    EXPECT_FALSE(FileRemover::Remove(folder.string()));
    EXPECT_TRUE(fs::is_directory(folder));

    // A link goes, what it points to stays.
    const fs::path target = dir.Root() / "target.raw";
    WriteBytes(target, Bytes(16, 0x22));
    const fs::path link = dir.Root() / "link.raw";
    fs::create_symlink(target, link);
    EXPECT_TRUE(FileRemover::Remove(link.string()));
    // symlink_status examines the link itself; exists(link) would follow it and answer for the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(target));
}

} // namespace
} // namespace qv
