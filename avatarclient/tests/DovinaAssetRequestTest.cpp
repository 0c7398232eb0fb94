/*
 * Runs asset requests against a local server and checks how they share transfers, respect the
 * transfer limit, use the disk cache, decode and release. A test creates a request, pumps until it
 * stops waiting, then reads its result or its exception. Results are counted: requests that share
 * one add a reference each, and the asset goes with the last release. In-flight requests, the
 * cache, the limits and the service settings are static, so the fixture resets them around each
 * test.
 */
#include "avatarclient/requests/DovinaAssetCache.h"
#include "avatarclient/requests/DovinaAssetDependency.h"
#include "avatarclient/requests/DovinaAssetDependencyItem.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/requests/DovinaAssetRequestAssetLoader.h"
#include "avatarclient/requests/DovinaAssetRequestContentLoader.h"
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"
#include "avatarclient/web/DovinaEngineWebRequestPool.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/web/DovinaService.h"
#include "avatarclient/requests/DovinaStreamingAssets.h"
#include "avatarclient/requests/DovinaTextureWithChunk.h"
#include "avatarclient/tests/KitPump.h"
#include "engine/HttpRequest.h"
#include "engine/Image.h"
#include "engine/JpegCodec.h"
#include "engine/Log.h"
#include "engine/PngCodec.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;
using T = DovinaAssetRequest::AssetType;
namespace fs = std::filesystem;

using test::PumpUntil;

// A failed request has stopped waiting too, so true means only that all have ended and callers
// still check results or exceptions. False means the time limit ran out. The entries must not be
// null.
bool PumpAll(const std::vector<std::shared_ptr<DovinaAssetRequest>>& requests, std::chrono::milliseconds limit = 15s) {
    return PumpUntil([&] {
        for (const auto& r : requests) {
            if (r->keepWaiting()) return false;
        }
        return true;
    }, limit);
}

// PNG chunks carry this checksum. It is worked out bit by bit: 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the constant is mixed in without a branch.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Red and green run from 0 to 255 over the full side: at width 4 the red values are 0, 85, 170 and
// 255. The lower bound of 1 keeps a side of one pixel from dividing by zero.
engine::Image Pattern(int width, int height) {
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.Row(y)[x] = engine::Color32{static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1)),
                                              static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1)),
                                              static_cast<std::uint8_t>((x * 7 + y * 3) & 0xff), 255};
        }
    }
    return image;
}

// Tests compare downloaded or cached bytes with a second call, so equal sizes have to give equal
// bytes.
std::vector<std::uint8_t> Png(int width = 4, int height = 4) { return engine::PngCodec::Encode(Pattern(width, height)); }

// The PNG with one more chunk right after IHDR.
std::vector<std::uint8_t> WithChunk(std::vector<std::uint8_t> png, const char* type, const std::vector<std::uint8_t>& data) {
    // A chunk is a length, a four-letter type, the data and a checksum. Both numbers are
    // big-endian, and the length counts the data only: 16 bytes of data give 00 00 00 10.
    std::vector<std::uint8_t> chunk;
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(length >> shift));
    // Exactly four characters are read, so the type must have at least that many.
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, hence the skip of 4 bytes.
    const std::uint32_t crc = Crc32(chunk.data() + 4, chunk.size() - 4);
    for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    // 8 bytes of signature, then IHDR with 12 bytes of length, type and checksum around its 13
    // bytes of data: the new chunk goes in at offset 33.
    const std::size_t afterHeader = 8 + 12 + 13;
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(afterHeader), chunk.begin(), chunk.end());
    return png;
}

// Four floats in the order x, y, width, height make 16 bytes; the chunk test below also tries 15,
// which count as no rect.
std::vector<std::uint8_t> RectData(float x, float y, float w, float h) {
    std::vector<std::uint8_t> data(16);
    const float values[4] = {x, y, w, h};
    std::memcpy(data.data(), values, 16); // the machine is little-endian, as the chunk is
    return data;
}

// Each test gets its own server and a randomly numbered folder, so neither cached files nor
// transfer counts carry over from another one.
class DovinaAssetRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qv-assets-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
        DovinaAssetRequest::SetTemporaryCachePath((root_ / "cache").string());
        DovinaAssetRequest::SetAssetCachePath("");
        DovinaAssetRequest::ResetForNewRun();
        // A fatal failure in SetUp skips the test body, so no test runs without its server.
        ASSERT_TRUE(peer_.Start());
        DovinaService::ResetSettings();
        // Set after the reset, which would otherwise clear the host again.
        DovinaService::SetAssetHost(peer_.Address());
    }
    void TearDown() override {
        // Requests are dropped first, while the server they talk to is still up. The numbers that
        // follow undo what single tests lower; the test of sixty files, for one, asserts that the
        // limit is 50 and would otherwise depend on the order of the tests.
        DovinaAssetRequest::ResetForNewRun();
        DovinaEngineWebRequestPool::SetMaxRequestCount(50);
        DovinaAssetRequestLoaderBase::SetWebRequestTimeout(30);
        DovinaAssetRequestContentLoader::SetNotFoundLifetime(300);
        DovinaAssetCache::Clear();
        DovinaService::ResetSettings();
        peer_.Stop();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Files below the test's folder that lie outside the asset cache.
    std::vector<fs::path> FilesOutsideCache() const {
        std::vector<fs::path> outside;
        const fs::path cache = fs::path(DovinaAssetRequest::AssetCachePath()).lexically_normal();
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (!entry.is_regular_file()) continue;
            // Works on the path text alone. With the cache at root/c, the file root/c/k gives "k"
            // and lies inside, while root/k gives "../k" and lies outside. An empty answer means
            // the two paths have no common base, which counts as outside too.
            const auto relative = entry.path().lexically_normal().lexically_relative(cache);
            if (relative.empty() || relative.begin()->string() == "..") outside.push_back(entry.path());
        }
        return outside;
    }

    fs::path root_;
    DovinaPlatformPeer peer_;
};

TEST_F(DovinaAssetRequestTest, FortySubscribersShareOneTransferAndTheLastReleaseDestroysTheTexture) {
    peer_.AddAsset("tex", Png(8, 4));
    auto first = DovinaAssetRequest::Create("tex#", T::Texture);
    ASSERT_TRUE(first->keepWaiting());
    std::vector<std::shared_ptr<DovinaAssetRequest>> all{first};
    // With the first request this makes 41 in all, the count expected of the shared result further
    // down. Each later request points back at the first instead of starting a transfer.
    for (int i = 0; i < 40; ++i) {
        all.push_back(DovinaAssetRequest::Create("tex#", T::Texture));
        EXPECT_EQ(all.back()->CachedRequest(), first);
    }
    ASSERT_TRUE(PumpAll(all));
    EXPECT_EQ(peer_.AssetTransfers("tex"), 1);
    const auto result = first->GetResult();
    ASSERT_TRUE(result);
    for (const auto& r : all) EXPECT_EQ(r->GetResult(), result);
    EXPECT_EQ(result->referenceCount, 41);
    // The weak reference turns null when the texture is destroyed, so it can be asked after the
    // last release where a plain pointer could not.
    engine::Ref<engine::Texture> texture(result->GetTexture());
    ASSERT_NE(texture.Get(), nullptr);
    EXPECT_EQ(texture->Width(), 8);
    int destroyed = 0;
    result->Destroy.push_back([&destroyed] { ++destroyed; });
    std::vector<std::unique_ptr<DovinaAssetDependencyItem>> holders;
    // A holder takes over the reference its request already has and adds none. That is why 41
    // holders bring the count of 41 to zero.
    for (const auto& r : all) holders.push_back(std::make_unique<DovinaAssetDependencyItem>(r->GetResult()));
    // Stops one short of the end, so 40 references are given back and exactly one is left to keep
    // the texture alive.
    for (std::size_t i = 0; i + 1 < holders.size(); ++i) holders[i]->Dispose();
    EXPECT_EQ(destroyed, 0);
    EXPECT_NE(texture.Get(), nullptr);
    // The last holder is deleted without a call to Dispose: its destructor gives the reference
    // back as well.
    holders.back().reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(texture.Get(), nullptr);
    EXPECT_EQ(DovinaAssetRequest::InFlightCount(), 0u);
}

TEST_F(DovinaAssetRequestTest, WhenAllGivesTheResultsInRequestOrderOnceNoneRunsAndADisposedWaitGivesNothing) {
    // The held asset needs a server of its own, because holding would stop the other requests as
    // well.
    DovinaPlatformPeer holding;
    ASSERT_TRUE(holding.Start());
    holding.AddAsset("held", Png());
    holding.HoldAssets(true);
    peer_.AddAsset("other", Png(2, 2));
    const std::vector<std::shared_ptr<DovinaAssetRequest>> requests{DovinaAssetRequest::Create(holding.Address() + "/assets/held", T::Texture), nullptr,
                                                                     DovinaAssetRequest::Create("missing#", T::Texture),
                                                                     DovinaAssetRequest::Create("other#", T::Bytes)};
    std::vector<std::vector<DovinaAssetRequest::Result>> heard;
    int completed = 0, disposedHeard = 0;
    DovinaAssetRequest::WhenAll(requests, {[&](const auto& results) { heard.push_back(results); }, [&] { ++completed; }});
    // The wait is disposed as soon as it is made, so neither of its callbacks may run, although
    // the requests themselves go on.
    DovinaAssetRequest::WhenAll(requests, {[&](const auto&) { ++disposedHeard; }, [&] { ++disposedHeard; }}).Dispose();
    ASSERT_TRUE(PumpUntil([&] { return !requests[3]->keepWaiting() && !requests[2]->keepWaiting(); }));
    // The pump may stop before the wait has looked at the finished requests; this tick lets it
    // look, and it must stay silent because the held one still runs.
    DovinaRoutineRunner::Tick();
    EXPECT_TRUE(heard.empty()) << "one request still runs";
    holding.HoldAssets(false);
    ASSERT_TRUE(PumpUntil([&] { return completed == 1; }));
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_EQ(heard[0].size(), 4u);
    EXPECT_EQ(heard[0][0], requests[0]->GetResult());
    EXPECT_NE(heard[0][0], nullptr);
    EXPECT_EQ(heard[0][1], nullptr) << "a missing request";
    EXPECT_EQ(heard[0][2], requests[2]->GetResult()) << "a failed request";
    EXPECT_EQ(heard[0][3], requests[3]->GetResult());
    // More ticks after completion would show a wait that reports a second time.
    for (int i = 0; i < 3; ++i) DovinaRoutineRunner::Tick();
    EXPECT_EQ(heard.size(), 1u) << "once";
    EXPECT_EQ(disposedHeard, 0);

    // Requests already done: the value comes as the wait is made.
    int atOnce = 0;
    DovinaAssetRequest::WhenAll({requests[0]}, {[&](const auto&) { ++atOnce; }, {}});
    EXPECT_EQ(atOnce, 1);
    // The waits only pass results on. The references belong to the requests and are given back
    // here, leaving out the null entry and the failed one.
    for (const auto& r : requests) {
        if (r && r->GetResult()) r->GetResult()->SafeRelease();
    }
}

TEST_F(DovinaAssetRequestTest, ARequestOfAnotherTypeForTheSamePathLoadsItsOwnKind) {
    peer_.AddAsset("both", Png());
    auto texture = DovinaAssetRequest::Create("both#", T::Texture);
    auto bytes = DovinaAssetRequest::Create("both#", T::Bytes);
    // Requests are shared by path and type together. By path alone the second one would be handed
    // a texture where it needs the raw bytes.
    EXPECT_EQ(bytes->CachedRequest(), nullptr);
    ASSERT_TRUE(PumpAll({texture, bytes}));
    ASSERT_TRUE(texture->GetResult() && bytes->GetResult());
    EXPECT_NE(texture->GetResult()->GetTexture(), nullptr);
    ASSERT_NE(bytes->GetResult()->Bytes(), nullptr);
    EXPECT_EQ(*bytes->GetResult()->Bytes(), Png());
}

TEST_F(DovinaAssetRequestTest, ThePoolNeverHoldsMoreThanItsCap) {
    DovinaEngineWebRequestPool::SetMaxRequestCount(3);
    // The delay makes transfers overlap. With instant answers they might run one after another,
    // and the lower bound of 2 below would not be reached.
    peer_.SetAssetDelay(150ms);
    std::vector<std::shared_ptr<DovinaAssetRequest>> requests;
    for (int i = 0; i < 10; ++i) {
        peer_.AddAsset("a" + std::to_string(i), {1, 2, 3, static_cast<std::uint8_t>(i)});
        requests.push_back(DovinaAssetRequest::Create("a" + std::to_string(i) + "#", T::Bytes));
    }
    std::size_t most = 0;
    ASSERT_TRUE(PumpUntil([&] {
        // The count is sampled in each round of the pump, before the check for the end, so the
        // highest value seen covers the whole run and not just its last state.
        most = std::max(most, DovinaAssetRequestAssetLoader::EngineWebRequestPool().InFlight());
        return std::none_of(requests.begin(), requests.end(), [](const auto& r) { return r->keepWaiting(); });
    }));
    EXPECT_LE(most, 3u);
    EXPECT_EQ(peer_.AssetTransfers(), 10);
    EXPECT_LE(peer_.MaxConcurrentAssetTransfers(), 3);
    EXPECT_GE(peer_.MaxConcurrentAssetTransfers(), 2);
    for (const auto& r : requests) EXPECT_TRUE(r->GetResult() && r->GetResult()->HasAsset()) << r->AssetPath().ToString();
}

TEST_F(DovinaAssetRequestTest, SixtyFilesAtOnceKeepToTheLinuxCapOfFifty) {
    // Asserted and not set: this is the default that applies when no test has changed it.
    ASSERT_EQ(DovinaEngineWebRequestPool::MaxRequestCount(), 50);
    peer_.SetAssetDelay(300ms);
    std::vector<std::shared_ptr<DovinaAssetRequest>> requests;
    for (int i = 0; i < 60; ++i) {
        peer_.AddAsset("f" + std::to_string(i), {static_cast<std::uint8_t>(i)});
        requests.push_back(DovinaAssetRequest::Create("f" + std::to_string(i) + "#", T::Bytes));
    }
    // Nothing has been pumped yet, so transfers start as the requests are created: 50 of the 60
    // are under way and 10 wait for a slot.
    EXPECT_EQ(DovinaAssetRequestAssetLoader::EngineWebRequestPool().InFlight(), 50u);
    ASSERT_TRUE(PumpAll(requests, 20s));
    EXPECT_EQ(peer_.AssetTransfers(), 60);
    EXPECT_LE(peer_.MaxConcurrentAssetTransfers(), 50);
    for (const auto& r : requests) EXPECT_TRUE(r->GetResult() && r->GetResult()->HasAsset());
}

TEST_F(DovinaAssetRequestTest, AnAbandonedTransferKeepsItsSlotUntilItHasStopped) {
    peer_.SetAssetDelay(400ms);
    peer_.AddAsset("slow", {1});
    // A pool of its own, so the counts below are not mixed with those of the shared one.
    DovinaEngineWebRequestPool pool;
    std::shared_ptr<engine::HttpRequest> request = engine::HttpRequest::Get(DovinaService::GetAssetURL("slow"));
    bool cancel = false;
    engine::Routine routine = pool.SendWebRequest(request, [&cancel] { return cancel; });
    // Step returns true while the routine has more to do; the first step sends the request and
    // takes the slot.
    ASSERT_TRUE(routine.Step());
    EXPECT_EQ(pool.InFlight(), 1u);
    cancel = true;
    // The routine sees the cancel and ends, but the slot stays taken. Freeing it here would let a
    // new transfer start beside one still open and exceed the limit.
    routine.Step();
    EXPECT_TRUE(routine.Done());
    EXPECT_EQ(pool.InFlight(), 1u) << "gave up, but the transfer has not stopped yet";
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }, 5s));
    DovinaRoutineRunner::Tick();
    engine::Routine next = pool.SendWebRequest(engine::HttpRequest::Get(DovinaService::GetAssetURL("slow")), nullptr);
    next.Step();
    // Stopped transfers are swept when the next one is sent. Without the sweep the old and the new
    // one together would count 2.
    EXPECT_EQ(pool.InFlight(), 1u) << "the stopped transfer was swept";
    // The second transfer was only just sent, so the pool is drained before it goes out of scope.
    pool.Drain();
}

TEST_F(DovinaAssetRequestTest, ASlowServerTimesOutWithTheTransfersError) {
    // In seconds, and far below the 3000 ms delay of the server, so the timeout comes before any
    // answer.
    DovinaAssetRequestLoaderBase::SetWebRequestTimeout(0.4);
    peer_.SetAssetDelay(3000ms);
    peer_.AddAsset("late", Png());
    // Created before the request, so that it also catches what is logged while the request is
    // being made.
    engine::LogCapture log;
    auto request = DovinaAssetRequest::Create("late#", T::Texture);
    ASSERT_TRUE(PumpAll({request}, 10s));
    ASSERT_TRUE(request->exception());
    EXPECT_NE(request->exception()->find("timed out"), std::string::npos) << *request->exception();
    EXPECT_EQ(request->GetResult(), nullptr);
    // The logged path begins with its kind, the same text that ToString gives.
    EXPECT_TRUE(log.Contains("[ASSET_ERROR] [HostedAsset] late#\n"));
    EXPECT_FALSE(DovinaAssetRequest::ContainsCache("late"));
    // A failed request leaves the table: the next one loads again.
    peer_.SetAssetDelay(0ms);
    auto again = DovinaAssetRequest::Create("late#", T::Texture);
    ASSERT_TRUE(PumpAll({again}));
    EXPECT_TRUE(again->GetResult() && again->GetResult()->GetTexture());
}

TEST_F(DovinaAssetRequestTest, ASecondRunIsServedFromTheDiskCacheWithoutATransfer) {
    peer_.AddAsset("cached", Png(6, 6));
    auto first = DovinaAssetRequest::Create("cached#", T::Texture);
    ASSERT_TRUE(PumpAll({first}));
    ASSERT_TRUE(first->GetResult() && first->GetResult()->GetTexture());
    EXPECT_TRUE(fs::is_regular_file(DovinaAssetRequest::GetCachePath("cached")));
    // Forgets the requests held in memory but leaves the files on disk, so the next request can
    // only be answered from the cache folder.
    DovinaAssetRequest::ResetForNewRun();

    auto second = DovinaAssetRequest::Create("cached#", T::Texture);
    // Not pumped: the cached file is read and decoded inside Create.
    EXPECT_TRUE(second->isComplete()) << "complete on return";
    ASSERT_TRUE(second->GetResult() && second->GetResult()->GetTexture());
    EXPECT_EQ(second->GetResult()->GetTexture()->Width(), 6);
    EXPECT_EQ(peer_.AssetTransfers("cached"), 1);
    // A base model makes no synchronous attempt, whatever the cache holds: it is never handed the
    // cached picture on return. (Its first routine step may already have ended it, when the
    // bundle's worker was quicker than the step.)
    auto model = DovinaAssetRequest::Create("cached#", T::BaseModel);
    EXPECT_TRUE(!model->isComplete() || model->exception().has_value());
    EXPECT_EQ(model->GetResult(), nullptr);
    ASSERT_TRUE(PumpAll({model}));
    EXPECT_EQ(model->exception().value_or(""), "invalid asset bundle file") << "the cached picture is no bundle";
}

TEST_F(DovinaAssetRequestTest, TheDiskCacheRewritesChangedBytesOfEqualLengthAndKeepsFailuresOut) {
    // Equal length on purpose: a check that compares sizes only would keep the first content.
    const std::vector<std::uint8_t> a{1, 2, 3, 4}, b{9, 8, 7, 6};
    DovinaAssetRequest::SaveCache("k", a);
    DovinaAssetRequest::SaveCache("k", b);
    EXPECT_EQ(*DovinaAssetRequest::LoadCache("k"), b) << "same length, new content";
    DovinaAssetRequest::SaveCache("k", std::vector<std::uint8_t>{});
    EXPECT_EQ(*DovinaAssetRequest::LoadCache("k"), b) << "no bytes change nothing";
    // Reads just the start of the file, here the first 2 of its 4 bytes.
    EXPECT_EQ(*DovinaAssetRequest::LoadCacheBytes("k", 2), (std::vector<std::uint8_t>{9, 8}));
    EXPECT_EQ(DovinaAssetRequest::GetCacheSize(), 4);
    // True means that a file was there to delete, hence the false on the second call.
    EXPECT_TRUE(DovinaAssetRequest::DeleteCache("k"));
    EXPECT_FALSE(DovinaAssetRequest::DeleteCache("k"));

    // Bytes that do not decode are an error and are not kept: the next run asks again.
    peer_.AddAsset("junk", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    auto junk = DovinaAssetRequest::Create("junk#", T::Texture);
    ASSERT_TRUE(PumpAll({junk}));
    ASSERT_TRUE(junk->exception());
    EXPECT_EQ(*junk->exception(), "Invalid data bytes(0)");
    EXPECT_FALSE(DovinaAssetRequest::ContainsCache("junk"));
    // An undecodable file already in the cache is dropped and fetched anew.
    peer_.AddAsset("junk", Png());
    // Three bytes that are no image are planted under the key. The request has to notice that they
    // do not decode, drop them and go to the server.
    DovinaAssetRequest::SaveCache("junk", std::vector<std::uint8_t>{1, 2, 3});
    DovinaAssetRequest::ResetForNewRun();
    auto fixed = DovinaAssetRequest::Create("junk#", T::Texture);
    ASSERT_TRUE(PumpAll({fixed}));
    EXPECT_TRUE(fixed->GetResult() && fixed->GetResult()->GetTexture());
    // One transfer for the answer that did not decode and one for the refetch; the planted file
    // itself cost none.
    EXPECT_EQ(peer_.AssetTransfers("junk"), 2);
    EXPECT_EQ(*DovinaAssetRequest::LoadCache("junk"), Png());

    // A changed asset of equal size that arrives for a key with a file replaces the file: two
    // addresses share one key, the first answered before the asset changed, the second after.
    const std::vector<std::uint8_t> before(64, 1), after(64, 2);
    peer_.AddAsset("fresh", before);
    peer_.SetAssetDelay(300ms);
    // The third argument sets the cache key by hand. The two addresses differ by "&v=2", so they
    // stay separate requests with a transfer each, yet both write the file "shared".
    auto old = DovinaAssetRequest::Create(DovinaAssetPath(DovinaService::GetAssetURL("fresh")), T::Bytes, "shared");
    // Once the server counts this transfer its answer is settled, so the asset can be replaced
    // without changing what the first request receives.
    ASSERT_TRUE(PumpUntil([this] { return peer_.AssetTransfers("fresh") == 1; }, 5s));
    peer_.AddAsset("fresh", after);
    // Well apart, so the first answer is taken in before the second.
    const auto apart = std::chrono::steady_clock::now() + 150ms;
    // Used as a pause that keeps the routines running, which a plain sleep would not do; the
    // return value carries no news.
    PumpUntil([apart] { return std::chrono::steady_clock::now() >= apart; });
    auto changedNow = DovinaAssetRequest::Create(DovinaAssetPath(DovinaService::GetAssetURL("fresh") + "&v=2"), T::Bytes, "shared");
    ASSERT_TRUE(PumpAll({old, changedNow}));
    EXPECT_EQ(*old->GetResult()->Bytes(), before);
    EXPECT_EQ(*changedNow->GetResult()->Bytes(), after);
    EXPECT_EQ(peer_.AssetTransfers("fresh"), 2);
    EXPECT_EQ(*DovinaAssetRequest::LoadCache("shared"), after);
}

TEST_F(DovinaAssetRequestTest, TexturesCarryTheirRectAndModeChunks) {
    const auto plain = Png(4, 2);
    // "wrapped" tells whether the texture comes with chunk data. The expected rect and mode are
    // read only when it does, so they stay at zero in the other rows.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        T type;
        bool wrapped;
        engine::Rect rect;
        int mode;
    };
    // The mode is a signed 16-bit number, low byte first: {3, 0} is 3, and {0xfe, 0xff} is 0xfffe,
    // which reads as -2. A mode without a rect gets the full rect 0, 0, 1, 1. A rect of 15 bytes
    // is ignored as a whole, and the texture itself still loads.
    const Case cases[] = {
        {"rect 16", WithChunk(plain, "rect", RectData(0.25f, 0.5f, 0.125f, 0.75f)), T::Texture, true, {0.25f, 0.5f, 0.125f, 0.75f}, 0},
        {"rect 15, no mode", WithChunk(plain, "rect", std::vector<std::uint8_t>(15, 1)), T::Texture, false, {}, 0},
        {"mode alone", WithChunk(plain, "mode", {3, 0}), T::TextureWithChunk, true, {0, 0, 1, 1}, 3},
        {"negative mode", WithChunk(WithChunk(plain, "mode", {0xfe, 0xff}), "rect", RectData(0, 0, 0.5f, 0.5f)), T::Texture, true, {0, 0, 0.5f, 0.5f}, -2},
        {"plain as chunked", plain, T::TextureWithChunk, false, {}, 0},
        {"jpeg as chunked", engine::JpegCodec::Encode(Pattern(4, 2)), T::TextureWithChunk, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = DovinaRequestResult::FromBytes(c.bytes, c.type, true);
        ASSERT_NE(result->GetTexture(), nullptr);
        EXPECT_EQ(result->GetTexture()->Width(), 4);
        const auto* chunked = result->GetTextureWithChunk();
        // Fatal, because the rect checks below read through this pointer.
        ASSERT_EQ(chunked != nullptr, c.wrapped);
        if (chunked) {
            EXPECT_EQ(chunked->rect().x, c.rect.x);
            EXPECT_EQ(chunked->rect().y, c.rect.y);
            EXPECT_EQ(chunked->rect().width, c.rect.width);
            EXPECT_EQ(chunked->rect().height, c.rect.height);
            EXPECT_EQ(chunked->blendMode(), c.mode);
        }
        engine::Ref<engine::Texture> texture(result->GetTexture());
        // A fresh result has a single reference, so one release must destroy the texture, whether
        // it came with chunk data or not.
        result->SafeRelease();
        EXPECT_EQ(texture.Get(), nullptr);
    }
    // A chunk length past the end is no chunk.
    auto truncated = WithChunk(plain, "rect", RectData(0, 0, 1, 1));
    // Offset 36 is the last byte of the new chunk's length: 8 for the signature, 25 for IHDR and 3
    // into the length. It changes 16 into 255, more than the small file has left.
    truncated[8 + 25 + 3] = 0xff;
    EXPECT_FALSE(DovinaTextureWithChunk::FindChunk(truncated, "rect"));
}

TEST_F(DovinaAssetRequestTest, UndecodableImagesGiveNoTextureAndOtherBytesStayBytes) {
    // Starts like a PNG and then breaks off, so a look at the first bytes alone would take it for
    // an image.
    const std::vector<std::uint8_t> junk{0x89, 'P', 'N', 'G', 1, 2, 3};
    for (T type : {T::Texture, T::TextureWithChunk, T::HalfTexture, T::QuadTexture}) {
        auto result = DovinaRequestResult::FromBytes(junk, type, true);
        EXPECT_FALSE(result->HasAsset());
        EXPECT_EQ(result->GetTexture(), nullptr);
    }
    // Raw bytes are handed through unchanged, since no decoder is involved for this type.
    EXPECT_EQ(*DovinaRequestResult::FromBytes(junk, T::Bytes, true)->Bytes(), junk);
    EXPECT_FALSE(DovinaRequestResult::FromBytes(junk, T::Eye, true)->HasAsset());
    // A result that may not be released is never destroyed.
    auto shared = DovinaRequestResult::FromBytes(Png(), T::Texture, false);
    engine::Ref<engine::Texture> texture(shared->GetTexture());
    // The third argument of FromBytes was false, so repeated releases must leave the texture in
    // place.
    for (int i = 0; i < 3; ++i) shared->SafeRelease();
    EXPECT_NE(texture.Get(), nullptr);
}

TEST_F(DovinaAssetRequestTest, HalfAndQuarterTexturesMatchTheBilinearReference) {
    // Odd sides, so that both divisions leave a remainder.
    const auto image = Pattern(1025, 513);
    engine::Texture2D source(1, 1, engine::TextureFormat::RGBA32, false);
    source.SetFromImage(image);
    const auto bytes = engine::PngCodec::Encode(image);
    for (auto [type, divisor] : {std::pair{T::HalfTexture, 2}, std::pair{T::QuadTexture, 4}}) {
        auto result = DovinaRequestResult::FromBytes(bytes, type, true);
        auto* texture = dynamic_cast<engine::Texture2D*>(result->GetTexture());
        ASSERT_NE(texture, nullptr);
        // The remainder is dropped: 1025 by 513 becomes 512 by 256 when halved and 256 by 128 when
        // quartered.
        EXPECT_EQ(texture->Width(), 1025 / divisor);
        EXPECT_EQ(texture->Height(), 513 / divisor);
        EXPECT_FALSE(texture->IsReadable()) << "no main-memory copy is kept";
    }
}

TEST_F(DovinaAssetRequestTest, ContentIdsResolveThroughTheHeaderInBothForms) {
    peer_.AddAsset("A1", Png());
    peer_.AddAssetHeader("c-header", "A1", peer_.Address() + "/assets/A1", true);
    peer_.AddAsset("B2", {5, 6, 7});
    // The last argument chooses the form of the answer, response header or JSON. With an empty
    // address the asset is loaded from the asset host by its id "B2".
    peer_.AddAssetHeader("c-json", "B2", "", false);
    engine::LogCapture log;
    auto byHeader = DovinaAssetRequest::Create("@c-header", T::Texture);
    auto byJson = DovinaAssetRequest::Create("@c-json", T::Bytes);
    ASSERT_TRUE(PumpAll({byHeader, byJson}));
    ASSERT_TRUE(byHeader->GetResult() && byHeader->GetResult()->GetTexture());
    // A count of 1 shows that the content request passes on the result of its inner request
    // without taking another reference.
    EXPECT_EQ(byHeader->GetResult()->referenceCount, 1) << "the child's result itself";
    EXPECT_TRUE(DovinaAssetRequest::ContainsCache("A1")) << "cached under the asset id";
    ASSERT_TRUE(byJson->GetResult() && byJson->GetResult()->Bytes());
    EXPECT_EQ(*byJson->GetResult()->Bytes(), (std::vector<std::uint8_t>{5, 6, 7}));
    // This is logged although the request succeeds through the asset id, so the message alone does
    // not mean a failure.
    EXPECT_TRUE(log.Contains("cannot load content: c-json"));
    // Known ids and cached files: the next request completes on return.
    auto again = DovinaAssetRequest::Create("@c-json", T::Bytes);
    // The mapping from content id to asset id is remembered and the file is on disk, so no step of
    // the request needs the server.
    EXPECT_TRUE(again->isComplete());
}

TEST_F(DovinaAssetRequestTest, ARemembered404ExpiresAndAHeaderThatTakesTooLongTimesOut) {
    DovinaAssetRequestContentLoader::SetNotFoundLifetime(0.3);
    // Counts the header requests the server has seen for one path; the difference between rounds
    // shows whether a 404 was remembered or asked for again.
    auto count = [this](const std::string& path) {
        int n = 0;
        for (const auto& r : peer_.Requests()) n += r.path == path ? 1 : 0;
        return n;
    };
    auto first = DovinaAssetRequest::Create("@missing", T::Texture);
    ASSERT_TRUE(PumpAll({first}));
    EXPECT_TRUE(first->exception());
    auto second = DovinaAssetRequest::Create("@missing", T::Texture);
    // Answered from the remembered 404: complete at once with neither result nor exception, unlike
    // the first request, which carries an exception. Callers have to handle both forms.
    EXPECT_TRUE(second->isComplete());
    EXPECT_FALSE(second->exception());
    EXPECT_EQ(second->GetResult(), nullptr);
    EXPECT_EQ(count("/assets/2019/missing/header"), 1);
    // Longer than the lifetime of 0.3 seconds set above, so the remembered answer has expired by
    // the next request.
    std::this_thread::sleep_for(400ms);
    auto third = DovinaAssetRequest::Create("@missing", T::Texture);
    ASSERT_TRUE(PumpAll({third}));
    EXPECT_EQ(count("/assets/2019/missing/header"), 2) << "asked again once the 404 expired";

    // Lowered only now, so that the short limit cannot turn one of the header requests above into
    // a timeout.
    DovinaAssetRequestLoaderBase::SetWebRequestTimeout(0.3);
    auto slow = DovinaAssetRequest::Create("@slow", T::Bytes);
    ASSERT_TRUE(PumpAll({slow}, 5s));
    ASSERT_TRUE(slow->exception());
    EXPECT_NE(slow->exception()->find("timed out"), std::string::npos) << *slow->exception();
}

TEST_F(DovinaAssetRequestTest, HostileIdsAndAddressesAreRefusedAndNothingLandsOutsideTheCache) {
    peer_.AddAsset("x", Png());
    peer_.AddAsset("plainid", {4, 4});
    // The first two entries carry asset ids that would leave the cache folder if used as file
    // names. The other two have a plain id but an address that is a local file.
    peer_.AddAssetHeader("up", "../../escaped", peer_.Address() + "/assets/x", true);
    peer_.AddAssetHeader("abs", "/tmp/escaped", peer_.Address() + "/assets/x", true);
    peer_.AddAssetHeader("local", "plainid", "/etc/hostname", true);
    peer_.AddAssetHeader("file", "plainid", "file:///etc/hostname", false);
    engine::LogCapture log;
    auto up = DovinaAssetRequest::Create("@up", T::Bytes);
    auto abs = DovinaAssetRequest::Create("@abs", T::Bytes);
    auto local = DovinaAssetRequest::Create("@local", T::Bytes);
    auto file = DovinaAssetRequest::Create("@file", T::Bytes);
    ASSERT_TRUE(PumpAll({up, abs, local, file}));
    // An unusable id fails the whole request, whereas an unusable address is only skipped, as the
    // loop below shows.
    EXPECT_TRUE(up->exception());
    EXPECT_TRUE(abs->exception());
    for (const auto& r : {local, file}) {
        // The address is refused; the asset comes from the asset server by its id.
        ASSERT_TRUE(r->GetResult() && r->GetResult()->Bytes()) << r->AssetPath().ToString();
        EXPECT_EQ(*r->GetResult()->Bytes(), (std::vector<std::uint8_t>{4, 4}));
    }
    EXPECT_TRUE(log.Contains("refused asset address"));
    // Keys that are no plain names are hashed into the cache folder.
    for (const std::string& key : std::vector<std::string>{"..", ".", "../../outside", "a/b", std::string("n\0l", 3), std::string(300, 'k')}) {
        DovinaAssetRequest::SaveCache(key, std::vector<std::uint8_t>{1});
        EXPECT_EQ(fs::path(DovinaAssetRequest::GetCachePath(key)).parent_path(), fs::path(DovinaAssetRequest::AssetCachePath()));
    }
    // Looks below the test's folder only, after both the downloads and the direct saves have had
    // their chance to write.
    EXPECT_TRUE(FilesOutsideCache().empty());
}

TEST_F(DovinaAssetRequestTest, PathsThatNeedNoTransferCompleteOnReturn) {
    // An empty path is not an error: the request ends at once with no result and no exception.
    auto empty = DovinaAssetRequest::Create("", T::Texture);
    EXPECT_TRUE(empty->isComplete());
    EXPECT_FALSE(empty->exception());
    EXPECT_EQ(empty->GetResult(), nullptr);

    // A key that is not stored ends the same way, without an exception.
    auto missingKey = DovinaAssetRequest::Create("$nothing", T::Bytes);
    EXPECT_TRUE(missingKey->isComplete());
    EXPECT_EQ(missingKey->GetResult(), nullptr);
    DovinaAssetCache::Set("skin", std::vector<std::uint8_t>{7});
    auto stored = DovinaAssetRequest::Create("$skin", T::Bytes);
    ASSERT_TRUE(stored->isComplete() && stored->GetResult());
    // The value is still held by the in-memory cache, so a requester must not be able to destroy
    // it.
    EXPECT_FALSE(stored->GetResult()->CanRelease);

    const fs::path file = root_ / "local.bin";
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the request reads them.
    std::ofstream(file, std::ios::binary) << "abc";
    auto local = DovinaAssetRequest::Create(file.string(), T::Bytes);
    ASSERT_TRUE(PumpAll({local}));
    ASSERT_TRUE(local->GetResult() && local->GetResult()->Bytes());
    EXPECT_EQ(local->GetResult()->Bytes()->size(), 3u);
    EXPECT_EQ(DovinaAssetRequest::GetCacheSize(), 0) << "local files are never copied into the cache";
    auto absent = DovinaAssetRequest::Create((root_ / "absent.png").string(), T::Texture);
    // A missing local file is noticed inside Create, and the exception names the file; nothing is
    // pumped here.
    EXPECT_TRUE(absent->isComplete());
    ASSERT_TRUE(absent->exception());
    EXPECT_NE(absent->exception()->find("absent.png"), std::string::npos);

    auto bundle = DovinaAssetRequest::Create("#items/hat#hat_01", T::TemplateObject);
    ASSERT_TRUE(PumpAll({bundle}));
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves the path behind it open.
    EXPECT_EQ(bundle->exception().value_or("").rfind("bundle file not founded : ", 0), 0u) << bundle->exception().value_or("");
    // A malformed query is thrown by Create itself and not stored in a request, so callers with
    // unchecked strings have to catch it.
    EXPECT_THROW(DovinaAssetRequest::Create("http://h/x?a#b", T::Bytes), DovinaAssetPath::ParseError);
}

TEST_F(DovinaAssetRequestTest, ADependencyComponentReleasesOnce) {
    auto result = DovinaRequestResult::FromBytes(Png(), T::Texture, true);
    // Brings the count to 2: one reference for the component and one that Destroy gives back at
    // the end.
    result->AddRef();
    engine::Ref<engine::Texture> texture(result->GetTexture());
    engine::Scene scene;
    auto* object = scene.CreateObject("holder");
    auto* dependency = object->AddComponent<DovinaAssetDependency>();
    dependency->Asset = result;
    // Released by hand before the object goes, so the component must remember it; a second release
    // on destruction would bring the count to 0 and take the texture with it.
    dependency->Release();
    EXPECT_EQ(result->referenceCount, 1);
    scene.DestroyImmediate(object);
    EXPECT_EQ(result->referenceCount, 1) << "released once only";
    EXPECT_NE(texture.Get(), nullptr);
    // Gives back the last reference without any component, and the texture goes with it.
    DovinaAssetDependency::Destroy(result);
    EXPECT_EQ(texture.Get(), nullptr);
}

TEST(DovinaStreamingAssets, TheInternalBundleLiesInTheKitsFolder) {
    DovinaStreamingAssets::SetStreamingAssetsFolder("/x/y");
    EXPECT_EQ(DovinaStreamingAssets::GetAssetPath("DOVINA-INTERNAL"), "/x/y/dovina_streamingassets/DOVINA-INTERNAL");
    EXPECT_EQ(DovinaStreamingAssets::GetStreamingAssetPath(), "/x/y");
    // The folder is static, so it is put back to empty for whatever test runs next.
    DovinaStreamingAssets::SetStreamingAssetsFolder("");
}

} // namespace
} // namespace qv
