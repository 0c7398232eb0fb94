/*
 * Checks read access to packed assets: the JSON index tree, the handles that answer from it and
 * the forward-only streams that deliver the bytes. A fixture folder is set as the packed root, the
 * index is read from it into a tree of nodes, and lookups, searches and handles use paths relative
 * to that root. The root is shared by the whole process, so it has to be set before an index or
 * handle is used and is put back after each test. Broken, overly deep or missing indexes are
 * covered as well, along with paths that try to step around the index.
 */
#include "host/files/CachedAssetsPath.h"
#include "host/files/InternalFileHandle.h"
#include "host/files/InternalFileStream.h"
#include "host/files/NormalFileHandle.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::Json;
using engine::LogCapture;
using qv::CachedAssetsPath;
using qv::FileMode;
using qv::InternalFileHandle;

namespace {

// QV_TEST_FIXTURES has to be defined by the build as a string literal holding the fixture folder.
const fs::path PACKED = fs::path(QV_TEST_FIXTURES) / "files" / "packed";

// Keeps order and repeats, since the searches below are compared on both.
std::vector<std::string> PathsOf(const std::vector<qv::FileHandlePtr>& handles) {
    std::vector<std::string> paths;
    for (const auto& handle : handles) paths.push_back(handle->InternalPath());
    return paths;
}

// The packed root is static state, so TearDown clears it; otherwise the fixture folder would carry
// over into later tests in the same process.
class FilePackedAssetsTest : public ::testing::Test {
protected:
    void SetUp() override { InternalFileHandle::SetPackedAssetsRoot(PACKED.string()); }
    void TearDown() override { InternalFileHandle::SetPackedAssetsRoot(""); }
};

} // namespace

TEST_F(FilePackedAssetsTest, TheIndexFindsFoldersAndTheirContent) {
    auto root = CachedAssetsPath::RebuildFromFile("Index/assetsIndex.json");
    ASSERT_NE(root, nullptr);
    // Points into the tree that root owns, so it is valid only as long as root lives. The same
    // goes for the Parent links, which lead from "Content/scenes" through "Content" to the root
    // node.
    const CachedAssetsPath* scenes = root->FindAssetPath("Content/scenes");
    ASSERT_NE(scenes, nullptr);
    EXPECT_TRUE(scenes->IsDirectory);
    EXPECT_EQ(scenes->CurrentPath, "Content/scenes");
    ASSERT_NE(scenes->Parent, nullptr);
    EXPECT_EQ(scenes->Parent->CurrentPath, "Content");
    EXPECT_EQ(scenes->Parent->Parent, root.get());

    struct Case {
        std::vector<std::string> filters;
        std::vector<std::string> found;
    };
    // Matching goes file by file and, within a file, filter by filter. With two different filters
    // b.content therefore stands between a.qcf and z.qcf, and with ".qcf" given twice each file
    // comes out twice in a row. Letter case counts, so ".QCF" finds nothing, and an empty filter
    // list matches no file rather than all of them.
    const Case cases[] = {
        // A folder's own files come before those of its sub-folders.
        {{".qcf", ".content"},
         {"Content/scenes/a.qcf", "Content/scenes/b.content", "Content/scenes/z.qcf", "Content/scenes/sub/c.qcf"}},
        {{".QCF"}, {}},
        {{".qcf", ".qcf"},
         {"Content/scenes/a.qcf", "Content/scenes/a.qcf", "Content/scenes/z.qcf", "Content/scenes/z.qcf",
          "Content/scenes/sub/c.qcf", "Content/scenes/sub/c.qcf"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<qv::FileHandlePtr> found;
        scenes->FindContentInternal(found, c.filters);
        EXPECT_EQ(PathsOf(found), c.found);
        for (const auto& handle : found) EXPECT_TRUE(handle->Internal());
    }

    // Paths are full ones from the packed root, even when asked of a sub-folder, and must match in
    // letter case. A node sees only what lies below it, so scenes does not know the file under
    // JSON. A trailing slash makes a folder path unknown.
    EXPECT_TRUE(root->FileExists("Content/scenes/sub/c.qcf"));
    EXPECT_FALSE(root->FileExists("content/scenes/sub/c.qcf"));
    EXPECT_FALSE(scenes->FileExists("JSON/names.json"));
    EXPECT_EQ(root->FindAssetPath("Content/scenes/"), nullptr);
}

TEST_F(FilePackedAssetsTest, TheFixtureIndexMatchesItsFolder) {
    // The index is made by tools/assets_index; it must name exactly the files that are there.
    auto root = CachedAssetsPath::RebuildFromFile(InternalFileHandle::ASSETS_INDEX_FILE);
    std::set<std::string> indexed;
    // A std::function rather than auto, because the lambda calls itself through the captured name.
    std::function<void(const CachedAssetsPath&)> walk = [&](const CachedAssetsPath& node) {
        if (!node.IsDirectory) indexed.insert(node.CurrentPath);
        for (const auto& child : node.Children) walk(*child);
    };
    walk(*root);
    std::set<std::string> present;
    for (const auto& entry : fs::recursive_directory_iterator(PACKED)) {
        // generic_string gives forward slashes on every platform, as the index has them. The index
        // file does not list itself, so it is left out of the comparison.
        const std::string relative = fs::relative(entry.path(), PACKED).generic_string();
        if (entry.is_regular_file() && relative != InternalFileHandle::ASSETS_INDEX_FILE) present.insert(relative);
    }
    EXPECT_EQ(indexed, present);
}

TEST_F(FilePackedAssetsTest, SerializeWritesTheIndexFormat) {
    std::ifstream in(PACKED / "Index" / "assetsIndex.json");
    const Json original = Json::parse(in);
    auto root = CachedAssetsPath::FromJson(original);
    const Json written = root->Serialize();
    EXPECT_EQ(written, original);
    EXPECT_EQ(written.dump(), original.dump());  // key order too
    auto leaf = CachedAssetsPath("x/y.png", false).Serialize();
    // A file still writes an empty "entries" list. The reader refuses a node without one, so
    // dropping it would make the written index unreadable.
    EXPECT_EQ(leaf.dump(), R"({"path":"x/y.png","isDirectory":false,"entries":[]})");
}

// Both JSON booleans and the words true and false in any of the letter cases used here are taken.
// Other values, such as "yes" or the number 1, are refused in ABrokenIndexFailsTheRebuild.
TEST_F(FilePackedAssetsTest, IsDirectoryIsReadThroughItsText) {
    auto root = CachedAssetsPath::FromJson(Json::parse(R"({"path":"","isDirectory":"TRUE","entries":[
        {"path":"a","isDirectory":"False","entries":[]},
        {"path":"b","isDirectory":true,"entries":[]}]})"));
    EXPECT_TRUE(root->IsDirectory);
    ASSERT_EQ(root->Children.size(), 2u);
    EXPECT_FALSE(root->Children[0]->IsDirectory);
    EXPECT_TRUE(root->Children[1]->IsDirectory);
}

// The index is read without recursion: nesting beyond the limit (here 100,000 levels) is refused
// with a clear error instead of overflowing the stack; the limit itself reads.
TEST_F(FilePackedAssetsTest, DeepIndexesAreRefusedAtTheDepthLimit) {
    // Wraps one innermost node in levels - 1 parents. For 3 the first loop opens two nodes, the
    // middle line adds the third and the last loop closes the two again.
    auto nested = [](std::size_t levels) {
        std::string text;
        for (std::size_t i = 1; i < levels; ++i) text += R"({"path":"d","isDirectory":true,"entries":[)";
        text += R"({"path":"d","isDirectory":true,"entries":[]})";
        for (std::size_t i = 1; i < levels; ++i) text += "]}";
        return Json::parse(text);
    };
    auto deepest = CachedAssetsPath::FromJson(nested(CachedAssetsPath::MaxDepth));
    // Starts at 1 to count the root node itself, then adds one for each step down to the first
    // child.
    std::size_t depth = 1;
    for (const CachedAssetsPath* n = deepest.get(); !n->Children.empty(); n = n->Children[0].get()) ++depth;
    EXPECT_EQ(depth, CachedAssetsPath::MaxDepth);
    // The first value is the smallest that must be refused, so together with the check above it
    // pins the limit to the exact level.
    for (const std::size_t levels : {CachedAssetsPath::MaxDepth + 1, std::size_t{100000}}) {
        try {
            (void)CachedAssetsPath::FromJson(nested(levels));
            ADD_FAILURE() << levels << " levels were read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("deeper than"), std::string::npos) << e.what();
        }
    }
}

TEST_F(FilePackedAssetsTest, ABrokenIndexFailsTheRebuild) {
    // All of these are valid JSON, so the error comes from reading the nodes and not from the
    // parser. They cover a missing list, wrong kinds of isDirectory, a missing path, a fault one
    // level down, and an object or array where the other is needed.
    const char* broken[] = {
        R"({"path":"","isDirectory":true})",
        R"({"path":"","isDirectory":"yes","entries":[]})",
        R"({"path":"","isDirectory":1,"entries":[]})",
        R"({"isDirectory":true,"entries":[]})",
        R"({"path":"","isDirectory":true,"entries":[{"path":"a","isDirectory":false}]})",
        R"({"path":"","isDirectory":true,"entries":{}})",
        R"([])",
    };
    for (const char* text : broken) {
        EXPECT_ANY_THROW(CachedAssetsPath::FromJson(Json::parse(text))) << text;
    }
    const fs::path folder = fs::temp_directory_path() / ("qv_packed_" + std::to_string(::getpid()));
    fs::create_directories(folder / "Index");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the rebuild reads it.
    std::ofstream(folder / "Index" / "assetsIndex.json") << "{not json";
    InternalFileHandle::SetPackedAssetsRoot(folder.string());
    EXPECT_ANY_THROW(CachedAssetsPath::RebuildFromFile("Index/assetsIndex.json"));
    EXPECT_ANY_THROW(CachedAssetsPath::RebuildFromFile("Index/missing.json"));
    {
        // The handles' own index counts as empty then.
        LogCapture log;
        // Rebuilding directly throws, but a handle turns the same failure into a log line and
        // reports the file as absent.
        EXPECT_FALSE(InternalFileHandle("Content/scenes/a.qcf").Exists());
        EXPECT_TRUE(log.Contains("Unable to read the packed-asset index"));
    }
    fs::remove_all(folder);
}

TEST_F(FilePackedAssetsTest, PackedHandles) {
    InternalFileHandle present("JSON/names.json");
    EXPECT_TRUE(present.Exists());
    EXPECT_TRUE(present.Internal());
    EXPECT_TRUE(present.PreInstalled());
    // A packed handle reports 0 although the file has content, as the text below shows, so the
    // length cannot be used to tell whether it is empty. The stream does know its real length.
    EXPECT_EQ(present.Length(), 0);
    EXPECT_EQ(present.Name(), "names.json");
    EXPECT_EQ(present.NameWithoutExtension(), "names");
    EXPECT_EQ(present.Extension(), ".json");
    EXPECT_EQ(present.FullName(), "JSON/names.json");
    EXPECT_EQ(present.InternalPath(), "JSON/names.json");
    EXPECT_EQ(present.CreationTime(), qv::FileTime{});
    EXPECT_EQ(present.GetText(), "\xEF\xBB\xBF{\"names\":[\"Ada\",\"Bo\"]}");
    // Deleting a packed file does nothing, which also keeps the shared fixture whole.
    present.Delete();
    EXPECT_TRUE(fs::exists(PACKED / "JSON" / "names.json"));

    const fs::path out = fs::temp_directory_path() / ("qv_packed_copy_" + std::to_string(::getpid()));
    qv::NormalFileHandle destination(out);
    InternalFileHandle absent("JSON/absent.json");
    EXPECT_FALSE(absent.Exists());
    EXPECT_EQ(absent.GetText(), std::nullopt);
    // Copying an absent asset must not leave an empty file behind at the destination.
    absent.CopyFile(destination);
    EXPECT_FALSE(destination.Exists());
    present.CopyFile(destination);
    EXPECT_EQ(destination.GetText(), present.GetText());
    destination.Delete();
}

TEST_F(FilePackedAssetsTest, PackedPathsCannotLeaveTheRoot) {
    // Apart from "/etc/hostname", these would all reach the existing names.json if the file system
    // resolved them. A null stream thus shows that the spelling of the path is refused, not that a
    // file is lacking. An absolute path matters because joining it to a root with std::filesystem
    // drops the root.
    for (const char* path : {"../packed/JSON/names.json", "/etc/hostname", "JSON/../JSON/names.json", "JSON//names.json"}) {
        LogCapture log;
        InternalFileHandle handle(path);
        EXPECT_EQ(handle.GetFileStream(FileMode::Open), nullptr) << path;
        EXPECT_TRUE(log.Contains("Unable to open file: ")) << path;
    }
}

TEST_F(FilePackedAssetsTest, PackedStreamsOnlyRead) {
    {
        LogCapture log;
        InternalFileHandle handle("Content/scenes/a.qcf");
        // Asking to write gives a stream that is not null but empty: the request is logged, reads
        // return 0 and seeking stays at 0. Callers cannot detect the refusal by a null check.
        auto stream = handle.GetFileStream(FileMode::Create);
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(log.Contains("Trying to write to internal asset path!, dont!"));
        std::vector<std::uint8_t> buffer(16);
        EXPECT_EQ(stream->Read(buffer), 0u);
        EXPECT_EQ(stream->Length(), 0);
        EXPECT_EQ(stream->Seek(3, qv::SeekOrigin::Begin), 0);
    }
    qv::InternalFileStream stream("Content/scenes/notes.txt", FileMode::Open);  // "not a scene"
    EXPECT_TRUE(stream.CanRead());
    EXPECT_FALSE(stream.CanWrite());
    EXPECT_EQ(stream.Length(), 11);
    EXPECT_THROW(stream.Write(std::string("x")), qv::NotSupportedException);
    EXPECT_THROW(stream.Flush(), qv::NotSupportedException);
    EXPECT_THROW(stream.SetLength(1), qv::NotSupportedException);
    EXPECT_THROW(stream.SetPosition(1), qv::NotSupportedException);
    // Only Begin and Current are supported as origins; End throws even with an offset of 0.
    EXPECT_THROW(stream.Seek(0, qv::SeekOrigin::End), qv::NotSupportedException);

    std::vector<std::uint8_t> buffer(100, 0);
    // Skips "not " and stops before the 'a' at index 4.
    EXPECT_EQ(stream.Seek(4, qv::SeekOrigin::Begin), 4);
    EXPECT_EQ(stream.Seek(1, qv::SeekOrigin::Begin), 4);  // forward only
    // The 10 is an offset into the buffer, not into the file. The two bytes 'a' and ' ' go to
    // places 10 and 11, the first ten stay zero, and the position moves from 4 to 6.
    EXPECT_EQ(stream.Read(buffer, 10, 2), 2u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 10, 0), 10);
    EXPECT_EQ(std::string(buffer.begin() + 10, buffer.begin() + 12), "a ");
    EXPECT_EQ(stream.Position(), 6);
    // 6 + 100 would be 106, so the seek stops at the length of 11.
    EXPECT_EQ(stream.Seek(100, qv::SeekOrigin::Current), 11);  // skips to the end, no further
    EXPECT_EQ(stream.Read(buffer), 0u);
    stream.Close();
    // Reading after Close gives 0 bytes, like the end of the file, and does not throw.
    EXPECT_EQ(stream.Read(buffer), 0u);
}
