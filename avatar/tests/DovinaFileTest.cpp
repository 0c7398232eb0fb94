#include "avatar/files/DovinaFile.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

class DovinaFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = fs::temp_directory_path() / ("qv-dovinafile-" + std::to_string(::getpid()));
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        FilePaths::SetPersistentDataPath((root / "data").string());
        FilePaths::SetTemporaryCachePath((root / "cache").string());
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    static fs::path root;
};
fs::path DovinaFileTest::root;

TEST_F(DovinaFileTest, FilesByCategoryAndKeyInBothRoots) {
    EXPECT_EQ(DovinaFile::CacheDirectory(), (root / "cache").string());
    EXPECT_EQ(DovinaFile::GetDirectory(DovinaFile::Type::Data, "stickers"), (root / "data").string() + "/stickers/");
    EXPECT_FALSE(DovinaFile::DataReadAllBytes("stickers", "never"));
    DovinaFile::CacheWriteAllBytes("stickers", "A1", {1, 2, 3});
    EXPECT_TRUE(DovinaFile::CacheExist("stickers", "A1"));
    EXPECT_FALSE(DovinaFile::DataExist("stickers", "A1"));
    DovinaFile::CacheWriteAllBytes("stickers", "A1", {9});
    EXPECT_EQ(DovinaFile::CacheReadAllBytes("stickers", "A1"), (std::vector<std::uint8_t>{9}));
    DovinaFile::CacheWriteAllBytes("stickers", "B2.png", {});
    auto files = DovinaFile::CacheGetFiles("stickers", "*.png");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).filename(), "B2.png");
    EXPECT_EQ(DovinaFile::CacheGetFiles("stickers", "?1").size(), 1u);
    EXPECT_TRUE(DovinaFile::CacheGetFiles("nothing", "*").empty());

    engine::LogCapture log;
    DovinaFile::CacheDelete("stickers", "missing");
    EXPECT_TRUE(log.Contains("file not found"));
    DovinaFile::CacheDelete("stickers", "A1");
    EXPECT_FALSE(DovinaFile::CacheExist("stickers", "A1"));
    DovinaFile::CacheCategoryDelete("stickers");
    EXPECT_FALSE(fs::exists(root / "cache" / "stickers"));
    DovinaFile::CacheCategoryDelete("stickers");
}

TEST_F(DovinaFileTest, NamesThatLeaveTheirFolderAreRefused) {
    for (const std::string bad : {"../escape", "/etc/passwd", "..", ".", "", "a/b", "a\\b"}) {
        EXPECT_THROW(DovinaFile::CacheWriteAllBytes("stickers", bad, {1}), std::invalid_argument) << bad;
        EXPECT_THROW(DovinaFile::CacheWriteAllBytes(bad, "key", {1}), std::invalid_argument) << bad;
    }
    EXPECT_FALSE(fs::exists(root / "escape"));
}

TEST(DovinaFileHash, KeysAreUpperCaseMd5) {
    EXPECT_EQ(DovinaFile::CreateHashKey("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(DovinaFile::CreateHashKey(""), "D41D8CD98F00B204E9800998ECF8427E");
}

} // namespace
} // namespace qv
