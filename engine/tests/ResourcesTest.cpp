/*
 * Checks how files below a root folder are found and read as text, JSON or bytes, against a small
 * tree written to disk afresh for each fixture test. The fixture points the process-wide root at
 * that tree and puts the former root back afterwards. Path resolution is tested first, then the
 * loaders, and last the root in force when no test has changed it.
 */
#include "engine/Resources.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::Resources;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = Resources::Root();
        // The process id keeps test processes running side by side out of each other's folder;
        // remove_all clears what an earlier run with the same id may have left.
        root_ = fs::temp_directory_path() / ("qv_resources_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Sub");
        // Starts with the UTF-8 byte-order mark and puts b before a, so a parser that keeps the
        // mark or sorts the members is noticed.
        Write("Sub/config.json", "\xEF\xBB\xBF{\"b\": 1, \"a\": 2}");
        Write("Sub/notes.txt", "hello");
        Write("Sub/both.json", "{}");
        Write("Sub/both.txt", "text");
        Write("Sub/broken.json", "{nope");
        // The length is needed because the data begins with a zero byte; taken as a plain C string
        // it would be empty.
        Write("Sub/raw.bin", std::string("\0\1\2", 3));
        Write("plain", "no extension");
        Resources::SetRoot(root_);
    }
    void TearDown() override {
        Resources::SetRoot(old_);
        fs::remove_all(root_);
    }
    void Write(const std::string& rel, const std::string& data) {
        std::ofstream(root_ / rel, std::ios::binary) << data;
    }
    fs::path old_, root_;
};

} // namespace

// Without an extension, .json wins over .txt, as Sub/both shows. A folder is not a resource, and a
// path that is absolute or climbs out of the root is not found, while a harmless "." inside it is.
TEST_F(ResourcesTest, ResolvesWithoutExtensionOrExactly) {
    struct Case {
        const char* path;
        const char* file; // nullptr: not found
    } cases[] = {
        {"Sub/config", "Sub/config.json"}, {"Sub/config.json", "Sub/config.json"},
        {"Sub/notes", "Sub/notes.txt"},    {"Sub/both", "Sub/both.json"},
        {"plain", "plain"},                {"Sub/raw.bin", "Sub/raw.bin"},
        {"Sub/missing", nullptr},          {"Sub", nullptr},
        {"", nullptr},                     {"../etc/passwd", nullptr},
        {"Sub/../../x", nullptr},          {"/etc/passwd", nullptr},
        {"Sub/./notes", "Sub/notes.txt"},
    };
    for (auto& c : cases) {
        auto r = Resources::Resolve(c.path);
        if (!c.file) {
            EXPECT_FALSE(r) << c.path;
            EXPECT_FALSE(Resources::Exists(c.path)) << c.path;
        } else {
            ASSERT_TRUE(r) << c.path;
            EXPECT_EQ(fs::weakly_canonical(*r), fs::weakly_canonical(root_ / c.file)) << c.path;
        }
    }
}

TEST_F(ResourcesTest, LoadsTextJsonAndBytes) {
    EXPECT_EQ(Resources::LoadText("Sub/notes"), "hello");
    auto j = Resources::LoadJson("Sub/config");
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), R"({"b":1,"a":2})"); // byte-order mark dropped, member order kept
    auto bytes = Resources::LoadBytes("Sub/raw.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_FALSE(Resources::LoadText("Sub/missing"));
    EXPECT_FALSE(Resources::LoadJson("Sub/missing"));
    EXPECT_FALSE(Resources::LoadBytes("Sub/missing"));
}

TEST_F(ResourcesTest, BrokenJsonIsLoggedAndMissing) {
    engine::LogCapture cap;
    EXPECT_FALSE(Resources::LoadJson("Sub/broken"));
    EXPECT_EQ(cap.Texts(engine::LogLevel::Error).size(), 1u);
}

// A plain TEST, since the fixture would have replaced the root before the check.
TEST(ResourcesRoot, DefaultsToTheBuiltInFolder) {
    EXPECT_EQ(Resources::Root(), fs::path(QV_BUILTIN_RESOURCES));
}
