// Asset bundles: the trailer read and written byte for byte, bundles shared by key and by content,
// unloading with every asset taken from them, and the bundle request's failures.
#include "avatarclient/bundles/AssetBundleHash.h"
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/bundles/DovinaAssetBundleMetadata.h"
#include "avatarclient/bundles/DovinaAssetBundleRequest.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/web/DovinaService.h"
#include "avatarclient/bundles/SafeAssetBundleCreateRequest.h"
#include "avatarclient/tests/KitPump.h"
#include "engine/Assets.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using T = DovinaAssetRequest::AssetType;
namespace fs = std::filesystem;

using test::PumpUntil;

// A file that cannot be opened gives an empty vector, which the caller has to check for.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A clothing bundle: two assets, the trailer naming the second one.
Bytes ClothBundle(bool trailer = true, const std::string& primary = "assets/top.prefab") {
    // The order of the entries matters: the readme comes first, so a bundle without a trailer
    // falls back to it, while the trailer names the other asset. The two ways of choosing a
    // primary asset therefore never give the same answer.
    qv::tools::AssetArchiveWriter w;
    w.AddText("assets/readme.txt", "text", "cloth");
    w.AddText("assets/top.prefab", "object", "{\"name\":\"top\"}");
    if (trailer) w.SetPrimaryAsset(primary);
    return w.Build();
}

// Reads the eight-byte size from the header, high byte first: a field ending in 01 2C is 300. That
// size is also the offset at which the trailer begins.
std::size_t ArchiveSize(const Bytes& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < 8; ++i) n = (n << 8) | b[engine::AssetArchive::kArchiveSizeOffset + i];
    return n;
}

// Parsing starts from a stored file and not from fresh writer output, so the writer and the parser
// cannot drift together unnoticed.
TEST(DovinaAssetBundleMetadata, TheWriterMatchesTheGoldenBundleAndItsTrailerParses) {
    const Bytes golden = ReadAll(fs::path(QV_TEST_FIXTURES) / "bundle_with_trailer.qva");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ClothBundle(), golden) << "the writer's bytes changed";

    const auto metadata = DovinaAssetBundleMetadata::Parse(golden);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->version, 1);
    EXPECT_EQ(metadata->primaryAssetPath, "assets/top.prefab");
    EXPECT_TRUE(metadata->digestMatches);

    // The trailer itself: tag, version 1 little-endian, the digest, the path and its NUL.
    const std::size_t n = ArchiveSize(golden);
    const std::string path = "assets/top.prefab";
    // The path has 17 characters, so the trailer is 4 + 2 + 16 + 17 + 1 = 40 bytes long.
    ASSERT_EQ(golden.size(), n + 4 + 2 + 16 + path.size() + 1);
    EXPECT_EQ(Bytes(golden.begin() + static_cast<std::ptrdiff_t>(n), golden.begin() + static_cast<std::ptrdiff_t>(n + 6)),
              (Bytes{'M', 'E', 'T', 'A', 1, 0}));
    EXPECT_TRUE(std::equal(metadata->md5.begin(), metadata->md5.end(), golden.begin() + static_cast<std::ptrdiff_t>(n + 6)));
    // The range stops one byte before the end to leave out the NUL, which the next line checks.
    EXPECT_EQ(std::string(golden.end() - static_cast<std::ptrdiff_t>(path.size() + 1), golden.end() - 1), path);
    EXPECT_EQ(golden.back(), 0);
    // The archive without its trailer. Building the trailer again from these bytes and the path
    // must give the stored one, digest included.
    const Bytes proper(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(qv::tools::AssetArchiveWriter::Trailer(proper, path), Bytes(golden.begin() + static_cast<std::ptrdiff_t>(n), golden.end()));

    // A second version and an empty path are carried as they are.
    const Bytes v7 = [&] {
        qv::tools::AssetArchiveWriter w;
        // The two bytes of the version differ, so reading them in the wrong order would show as
        // 0x0701.
        w.AddText("a", "t", "x").SetPrimaryAsset("", 0x0107);
        return w.Build();
    }();
    const auto other = DovinaAssetBundleMetadata::Parse(v7);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->version, 0x0107);
    EXPECT_EQ(other->primaryAssetPath, "");
}

TEST(DovinaAssetBundleMetadata, MisfitsReadAsNoTrailer) {
    const Bytes good = ClothBundle();
    const std::size_t n = ArchiveSize(good);
    struct Case {
        const char* label;
        std::function<Bytes()> make;
    };
    // Each entry spoils a good bundle in one way. The lambdas borrow the good bytes and their
    // archive size, so both must outlive the loop. The wrong tag changes only the last of its four
    // letters, and the short digest keeps 4 of 16 bytes, so a partial comparison or a missing
    // length check would be caught.
    const std::vector<Case> cases = {
        {"empty", [] { return Bytes{}; }},
        {"shorter than the signature", [&] { return Bytes(good.begin(), good.begin() + 5); }},
        {"another signature", [&] { Bytes b = good; b[1] = 'X'; return b; }},
        {"no trailer: N equals the length", [] { return ClothBundle(false); }},
        {"N beyond the length", [&] { Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n - 1)); return b; }},
        {"wrong tag", [&] { Bytes b = good; b[n + 3] = 'X'; return b; }},
        {"tag cut short", [&] { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n + 2)); }},
        {"digest cut short", [&] { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n + 10)); }},
        {"header text without NUL", [&] { return Bytes(good.begin(), good.begin() + 15); }},
        {"header ends before N", [&] { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(engine::AssetArchive::kArchiveSizeOffset + 3)); }},
    };
    for (const Case& c : cases) EXPECT_FALSE(DovinaAssetBundleMetadata::Parse(c.make())) << c.label;

    // A path cut before its NUL: a trailer without a primary asset path.
    const Bytes cut(good.begin(), good.end() - 1);
    const auto metadata = DovinaAssetBundleMetadata::Parse(cut);
    ASSERT_TRUE(metadata);
    // No path differs from an empty one: the version and digest were complete, so the trailer
    // still counts, but without its NUL the path is not accepted.
    EXPECT_EQ(metadata->primaryAssetPath, std::nullopt);
}

TEST(DovinaAssetBundleMetadata, ReadStringStopsAtTheNulOrLeavesTheOffset) {
    const Bytes bytes{'a', 'b', 0, 0, 'c'};
    std::size_t offset = 0;
    EXPECT_EQ(DovinaAssetBundleMetadata::ReadString(bytes, offset), "ab");
    // Two letters and the NUL move the offset from 0 to 3. The next string is empty and uses up
    // only its NUL, which gives 4. The final letter has no NUL, so nothing is read and the offset
    // stays.
    EXPECT_EQ(offset, 3u);
    EXPECT_EQ(DovinaAssetBundleMetadata::ReadString(bytes, offset), "");
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(DovinaAssetBundleMetadata::ReadString(bytes, offset), std::nullopt);
    EXPECT_EQ(offset, 4u);
    // An offset beyond the five bytes must also be refused without being moved.
    offset = 9;
    EXPECT_EQ(DovinaAssetBundleMetadata::ReadString(bytes, offset), std::nullopt);
    EXPECT_EQ(offset, 9u);
}

// Published values pin the algorithm and its seed, which comparing two results of our own function
// could not do.
TEST(AssetBundleHash, IsXxHash64WithSeedZeroAndTheLength) {
    // Reference values of xxHash64 with seed 0.
    EXPECT_EQ(AssetBundleHash::Of({}).hash, 0xEF46DB3751D8E999ull);
    const std::string abc = "abc";
    const auto h = AssetBundleHash::Of(Bytes(abc.begin(), abc.end()));
    EXPECT_EQ(h.hash, 0x44BC2CF5AD770999ull);
    EXPECT_EQ(h.length, 3u);
}

// Gives each test its own folder, a local peer as the asset host and a scene for the template
// objects. TearDown resets the requests before the scene, the last member, is destroyed.
class DovinaAssetBundleRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps runs at the same time out of each other's files.
        root_ = fs::temp_directory_path() / ("qv-bundles-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
        DovinaAssetRequest::SetTemporaryCachePath((root_ / "cache").string());
        DovinaAssetRequest::SetAssetCachePath("");
        DovinaAssetRequest::ResetForNewRun();
        // The peer has to run before its address is handed to the service below. A failed
        // assertion here also keeps the test body from running.
        ASSERT_TRUE(peer_.Start());
        DovinaService::ResetSettings();
        DovinaService::SetAssetHost(peer_.Address());
    }
    void TearDown() override {
        DovinaAssetRequest::ResetForNewRun();
        DovinaService::ResetSettings();
        peer_.Stop();
        // With an error code a folder that cannot be removed does not throw out of the clean-up.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Url(const std::string& name) const { return peer_.Address() + "/bundles/" + name; }
    // Counts what the peer was really asked for, which is how the tests tell a shared or cached
    // bundle from a second download.
    int Transfers(const std::string& name) const {
        int count = 0;
        for (const auto& r : peer_.Requests()) count += r.path == "/bundles/" + name ? 1 : 0;
        return count;
    }
    fs::path Write(const std::string& name, const Bytes& bytes) const {
        const fs::path file = root_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    fs::path root_;
    DovinaPlatformPeer peer_;
    engine::Scene scene_;
};

TEST_F(DovinaAssetBundleRequestTest, AnEmptyPathIsCompleteAtOnceWithoutBundleOrError) {
    auto request = DovinaAssetBundleRequest::Create("");
    EXPECT_FALSE(request->keepWaiting());
    EXPECT_EQ(request->assetBundleRef(), nullptr);
    EXPECT_EQ(request->exception, std::nullopt);
}

TEST_F(DovinaAssetBundleRequestTest, TheSameBytesUnderTwoAddressesLoadOnceAndUnloadWithTheirLastAsset) {
    peer_.AddBundle("first", ClothBundle());
    peer_.AddBundle("second", ClothBundle());
    // The part after "#" names the asset inside the bundle, and here it is left empty.
    auto a = DovinaAssetRequest::Create(Url("first") + "#", T::TemplateObject);
    auto b = DovinaAssetRequest::Create(Url("second") + "#assets/readme.txt", T::TemplateObject);
    ASSERT_TRUE(PumpUntil([&] { return !a->keepWaiting() && !b->keepWaiting(); }));
    // The message is evaluated only when the assertion fails, so the empty optional is not
    // dereferenced on success.
    ASSERT_FALSE(a->exception()) << *a->exception();
    ASSERT_FALSE(b->exception()) << *b->exception();
    ASSERT_TRUE(a->GetResult() && b->GetResult());
    auto bundle = a->GetResult()->assetBundle;
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle, b->GetResult()->assetBundle) << "one reference for one content";
    // One reference for each of the two results, although they share one bundle.
    EXPECT_EQ(bundle->ReferenceCount, 2);
    EXPECT_EQ(AssetBundleRef::LoadedBundleEntryCount(), 1u);

    // An empty asset name gives the trailer's primary asset.
    engine::Ref<engine::Object> top(a->GetResult()->LiveObject());
    engine::Ref<engine::Object> readme(b->GetResult()->LiveObject());
    ASSERT_NE(top.Get(), nullptr);
    EXPECT_EQ(top->Name(), "top") << "an object asset is made under its own name";
    EXPECT_EQ(readme->Name(), "assets/readme.txt");
    EXPECT_FALSE(top->ActiveSelf()) << "template objects stay inactive";

    engine::Assets::UnloadUnusedAssets();
    EXPECT_NE(top.Get(), nullptr) << "a sweep of unused assets leaves a loaded bundle's templates";
    // The count goes from 2 to 1 here, so nothing may be unloaded yet, not even the asset this
    // result held. The second release brings it to 0.
    a->GetResult()->SafeRelease();
    EXPECT_TRUE(bundle->IsLoaded());
    EXPECT_NE(top.Get(), nullptr) << "the bundle keeps its assets while it has holders";
    b->GetResult()->SafeRelease();
    EXPECT_FALSE(bundle->IsLoaded());
    EXPECT_EQ(top.Get(), nullptr) << "unloading destroys every asset taken from the bundle";
    EXPECT_EQ(readme.Get(), nullptr);
    EXPECT_EQ(bundle->ReferenceCount, 0);
}

TEST_F(DovinaAssetBundleRequestTest, WithoutTrailerTheFirstAssetIsPrimaryAndAMissingAssetListsTheBundle) {
    const fs::path file = Write("plain.qva", ClothBundle(false));
    auto first = DovinaAssetRequest::Create(file.string() + "#", T::TemplateObject);
    ASSERT_TRUE(PumpUntil([&] { return !first->keepWaiting(); }));
    ASSERT_TRUE(first->GetResult() && first->GetResult()->LiveObject());
    EXPECT_EQ(first->GetResult()->LiveObject()->Name(), "assets/readme.txt");
    // Holding the pointer here lets the count be read after the second request has failed.
    auto bundle = first->GetResult()->assetBundle;

    auto missing = DovinaAssetRequest::Create(file.string() + "#assets/shoe.prefab", T::TemplateObject);
    ASSERT_TRUE(PumpUntil([&] { return !missing->keepWaiting(); }));
    // The message lists the bundle's assets in the order they were written, so it depends on
    // ClothBundle as well.
    EXPECT_EQ(missing->exception().value_or(""), "[LoadSync] asset can't load : assets/shoe.prefab\n[All Assets]\nassets/readme.txt\nassets/top.prefab");
    // The one reference left belongs to the first result.
    EXPECT_EQ(bundle->ReferenceCount, 1) << "a failed asset gives its reference back";
    first->GetResult()->SafeRelease();
}

TEST_F(DovinaAssetBundleRequestTest, TwoRequestsForOnePathMakeOneTransfer) {
    peer_.AddBundle("shared", ClothBundle());
    auto one = DovinaAssetBundleRequest::Create(Url("shared"), "k1");
    auto two = DovinaAssetBundleRequest::Create(Url("shared"), "k1");
    // Checked before the first pump, while both requests still wait, so a count of one means that
    // the second joined the first.
    EXPECT_EQ(DovinaAssetBundleRequest::InFlightCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !one->keepWaiting() && !two->keepWaiting(); }));
    ASSERT_NE(one->assetBundleRef(), nullptr);
    EXPECT_EQ(one->assetBundleRef(), two->assetBundleRef());
    EXPECT_EQ(Transfers("shared"), 1);
    EXPECT_EQ(DovinaAssetBundleRequest::InFlightCount(), 0u);
    EXPECT_TRUE(DovinaAssetRequest::ContainsCache("k1")) << "a bundle that loaded is kept in the disk cache";
}

// The first request is finished before the second starts. Were keyless bundles filed under the
// empty key, the second request would find the first one's bundle; the trailer, present in one
// file only, tells them apart.
TEST_F(DovinaAssetBundleRequestTest, KeylessRequestsForTwoPathsGetTheirOwnBundles) {
    const fs::path top = Write("top.qva", ClothBundle());
    const fs::path plain = Write("plain.qva", ClothBundle(false));
    auto a = DovinaAssetBundleRequest::Create(top.string());
    ASSERT_TRUE(PumpUntil([&] { return !a->keepWaiting(); }));
    auto b = DovinaAssetBundleRequest::Create(plain.string());
    ASSERT_TRUE(PumpUntil([&] { return !b->keepWaiting(); }));
    ASSERT_TRUE(a->assetBundleRef() && b->assetBundleRef());
    EXPECT_NE(a->assetBundleRef(), b->assetBundleRef());
    EXPECT_TRUE(a->assetBundleRef()->metadata);
    EXPECT_FALSE(b->assetBundleRef()->metadata);
}

TEST_F(DovinaAssetBundleRequestTest, FailuresGiveTheirMessagesAndLeaveNothingBehind) {
    peer_.AddBundle("zero", {});
    peer_.AddBundle("garbage", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'});
    Bytes lying = ClothBundle();
    // Tag and version take 6 bytes, so offset 8 is the third byte of the digest. Flipping all its
    // bits is sure to change it, while the archive itself stays intact.
    lying[ArchiveSize(lying) + 8] ^= 0xff; // a digest that does not match
    peer_.AddBundle("lying", lying);
    struct Case {
        std::string path;
        std::string key;
        std::string message;
    };
    const std::vector<Case> cases = {
        {Url("zero"), "kz", "response is zero"},
        {Url("garbage"), "kg", "invalid asset bundle file"},
        {Url("lying"), "kl", "invalid asset bundle file"},
        {(root_ / "nowhere.qva").string(), "", "bundle file not founded : " + (root_ / "nowhere.qva").string()},
    };
    for (const Case& c : cases) {
        auto request = DovinaAssetBundleRequest::Create(c.path, c.key);
        ASSERT_TRUE(PumpUntil([&] { return !request->keepWaiting(); })) << c.path;
        EXPECT_EQ(request->exception.value_or(""), c.message) << c.path;
        EXPECT_EQ(request->assetBundleRef(), nullptr) << c.path;
        // A bundle without a key is filed under its path, so that is the name to look for in the
        // last case.
        EXPECT_EQ(DovinaAssetBundleRequest::AssetBundleCache().count(c.key.empty() ? c.path : c.key), 0u) << c.path;
        if (!c.key.empty()) {
            // The three downloaded cases have keys, and bytes that did not load must not stay on
            // disk under them.
            EXPECT_FALSE(DovinaAssetRequest::ContainsCache(c.key)) << c.path;
        }
        EXPECT_EQ(DovinaAssetBundleRequest::InFlightCount(), 0u);
    }
    // The next request for a failed path tries again.
    auto again = DovinaAssetBundleRequest::Create(Url("garbage"), "kg");
    ASSERT_TRUE(PumpUntil([&] { return !again->keepWaiting(); }));
    // One transfer from the loop and one from this request: a failure is not remembered as an
    // answer.
    EXPECT_EQ(Transfers("garbage"), 2);
}

TEST_F(DovinaAssetBundleRequestTest, AnUnloadedBundleComesBackFromTheDiskCache) {
    peer_.AddBundle("cached", ClothBundle());
    auto first = DovinaAssetRequest::Create(DovinaAssetPath(Url("cached") + "#"), T::TemplateObject, "cloth-key");
    ASSERT_TRUE(PumpUntil([&] { return !first->keepWaiting(); }));
    ASSERT_TRUE(first->GetResult() && first->GetResult()->assetBundle);
    // Gives back the only reference, so the bundle is unloaded and just its file remains to serve
    // the next request.
    first->GetResult()->SafeRelease();
    ASSERT_TRUE(DovinaAssetRequest::ContainsCache("cloth-key"));

    auto second = DovinaAssetBundleRequest::Create(Url("cached"), "cloth-key");
    ASSERT_TRUE(PumpUntil([&] { return !second->keepWaiting(); }));
    ASSERT_TRUE(second->assetBundleRef() && second->assetBundleRef()->IsLoaded());
    EXPECT_EQ(Transfers("cached"), 1) << "read from the disk cache, not downloaded again";

    // A cache file that does not load is deleted, so the next load downloads again.
    second->assetBundleRef()->AddRef();
    second->assetBundleRef()->SafeRelease();
    // Truncating replaces the whole cached file, and the temporary stream closes it before the
    // next request is created.
    std::ofstream(DovinaAssetRequest::GetCachePath("cloth-key"), std::ios::binary | std::ios::trunc) << "broken";
    auto third = DovinaAssetBundleRequest::Create(Url("cached"), "cloth-key");
    ASSERT_TRUE(PumpUntil([&] { return !third->keepWaiting(); }));
    // The request that meets the broken file fails itself and does not turn to the network;
    // deleting the file is what clears the way for a later one.
    EXPECT_EQ(third->exception.value_or(""), "invalid asset bundle file");
    EXPECT_FALSE(DovinaAssetRequest::ContainsCache("cloth-key"));
}

TEST_F(DovinaAssetBundleRequestTest, AnAsynchronousLoadOfTheSameBytesIsFinishedWhenAsked) {
    const Bytes bytes = ClothBundle();
    auto running = AssetBundleRef::LoadFromMemoryAsync(bytes);
    // Nothing is pumped between the two calls, so the synchronous load has to bring the running
    // one to its end by itself. Both must then hold the same reference.
    auto same = AssetBundleRef::LoadFromMemory(bytes);
    ASSERT_TRUE(same && same->IsLoaded());
    EXPECT_EQ(running->AssetBundleReference(), same);
    EXPECT_FALSE(running->keepWaiting());
    // Asking again after the load has finished must give the same request object, not a new one
    // around the same bundle.
    auto again = AssetBundleRef::LoadFromMemoryAsync(bytes);
    EXPECT_EQ(again, running) << "the running load is answered again";
    EXPECT_EQ(AssetBundleRef::LoadFromMemory(bytes), same);
}

} // namespace
} // namespace qv
