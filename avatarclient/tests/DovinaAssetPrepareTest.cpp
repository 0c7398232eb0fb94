// Asset preparation of a metadata: which dirty properties are requested and in what order, the
// defaults of empty ones, the fallbacks of failed requests, and results stored in list order.
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/requests/DovinaAssetPrepareRequests.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/web/DovinaService.h"
#include "avatarclient/tests/KitPump.h"
#include "engine/Image.h"
#include "engine/Object.h"
#include "engine/PngCodec.h"
#include "engine/Scene.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;
using F = DovinaPropertyFlag;
using S = DovinaMetadata::AssetPrepareState;
using T = DovinaAssetRequest::AssetType;
namespace fs = std::filesystem;

using test::PumpUntil;

// The largest channel value is 3 * 60 = 180, so the casts to a byte lose nothing.
std::vector<std::uint8_t> Png() {
    engine::Image image(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) image.Row(y)[x] = engine::Color32{static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 60), 9, 255};
    }
    return engine::PngCodec::Encode(image);
}

// Gives each test its own randomly numbered folder, scene and metadata. The scene owns the two
// clothes objects, and since metadata_ is declared after scene_ it is destroyed first, while those
// objects still exist.
class DovinaAssetPrepareTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qv-prepare-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
        DovinaAssetRequest::SetTemporaryCachePath((root_ / "cache").string());
        DovinaAssetRequest::SetAssetCachePath("");
        DovinaAssetRequest::ResetForNewRun();
        top_ = scene_.CreateObject("TOP_00");
        bottom_ = scene_.CreateObject("BTM_00");
        // The providers capture these references by value. They give null once the object is
        // destroyed, where a captured raw pointer would dangle.
        engine::Ref<engine::Object> top(top_), bottom(bottom_);
        DovinaMetadata::SetDefaultClothes([top] { return top.Get(); }, [bottom] { return bottom.Get(); });
        metadata_ = std::make_unique<DovinaMetadata>();
        // After this update nothing is dirty, which NothingDirtyIsCompleteAtOnce relies on; the
        // other tests then mark just the properties they need.
        metadata_->Update();
    }
    // Runs before the members are destroyed, so the static clothes providers are dropped while the
    // scene still lives. Removing the folder with an error code keeps a failed clean-up from
    // throwing.
    void TearDown() override {
        DovinaMetadata::SetDefaultClothes({}, {});
        DovinaAssetRequest::ResetForNewRun();
        DovinaService::ResetSettings();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Gives null both for a missing result and for a result without a live object; tests that must
    // tell the two apart ask GetAssetResult themselves.
    engine::Object* AssetObject(F flag) const {
        auto result = metadata_->GetAssetResult(flag);
        return result ? result->LiveObject() : nullptr;
    }
    // The prefab is also the primary asset, so a path that ends in a bare hash, naming no asset,
    // still finds something to load. The caller appends the hash to the returned file name.
    std::string Bundle(const std::string& name) const {
        qv::tools::AssetArchiveWriter w;
        w.AddText("assets/" + name + ".prefab", "object", "{}").SetPrimaryAsset("assets/" + name + ".prefab");
        const fs::path file = root_ / (name + ".qva");
        w.Save(file);
        return file.string();
    }

    fs::path root_;
    engine::Scene scene_;
    engine::Object* top_ = nullptr;
    engine::Object* bottom_ = nullptr;
    std::unique_ptr<DovinaMetadata> metadata_;
};

TEST_F(DovinaAssetPrepareTest, NothingDirtyIsCompleteAtOnce) {
    auto prepare = metadata_->PrepareAssets({});
    EXPECT_EQ(prepare->count, 0);
    EXPECT_FALSE(prepare->keepWaiting());
}

// Calls ensureRequiredAssets directly, so the list of requests can be compared without pumping any
// of them to their end.
TEST_F(DovinaAssetPrepareTest, DescriptionsGiveTheirRequestsDefaultsAndPlaceholders) {
    struct Expect {
        F flag;
        std::string value;
        S state;
    };
    // No value in "disabled" means that nothing is switched off; otherwise it holds one entry per
    // property flag. The requests are compared as a whole, order included, while "after" names
    // only the properties worth a look.
    struct Case {
        const char* label;
        std::function<void(DovinaMetadata&)> describe;
        std::optional<std::vector<bool>> disabled;
        std::vector<std::pair<F, std::string>> requests;
        std::vector<Expect> after;
    };
    // Indexed through ToIndex, so it needs an entry for each flag and not only for the one
    // switched off.
    std::vector<bool> noHair(kDovinaPropertyFlagCount, false);
    noHair[ToIndex(F::Hair)] = true;
    // The second case sets hair before skin and still expects skin first, so the order of the
    // calls has no influence. An empty value is replaced by the default where there is one, and
    // the stored value changes with it: the eyebrow reads "@EYEBROW_00_2" afterwards.
    const std::vector<Case> cases = {
        {"an empty eyebrow takes the default one", [](DovinaMetadata& m) { m.SetDirtyFlags({F::Eyebrow}); m.Set(F::Eyebrow, ""); },
         std::nullopt, {{F::Eyebrow, "@EYEBROW_00_2"}}, {{F::Eyebrow, "@EYEBROW_00_2", S::Progressing}}},
        {"requests go in flag order", [](DovinaMetadata& m) { m.Set(F::Hair, "items/hair#h"); m.Set(F::Skin, "$skin"); m.Set(F::RoomFloor, ""); },
         std::nullopt, {{F::Skin, "$skin"}, {F::Hair, "items/hair#h"}, {F::RoomFloor, "@F_WELCOME_1"}},
         {{F::Skin, "$skin", S::Progressing}, {F::Hair, "items/hair#h", S::Progressing}}},
        {"an empty property without default gets the unknown asset", [](DovinaMetadata& m) { m.SetDirtyFlags({F::Hair, F::ClothesShoes}); },
         std::nullopt, {}, {{F::Hair, "", S::Ready}, {F::ClothesShoes, "", S::Ready}}},
        {"a disabled property stays dirty and untouched", [](DovinaMetadata& m) { m.Set(F::Hair, "items/hair#h"); },
         noHair, {}, {{F::Hair, "items/hair#h", S::NotYet}}},
        {"a property already in progress is not asked again", [](DovinaMetadata& m) {
             // The state is forced after the value because a changed value goes back to NotYet, as
             // the test of changed values below shows.
             m.Set(F::Hair, "items/hair#h");
             m.SetAssetState(F::Hair, S::Progressing);
         }, std::nullopt, {}, {{F::Hair, "items/hair#h", S::Progressing}}},
        {"under a dress top and bottom get no default clothes", [](DovinaMetadata& m) { m.Set(F::ClothesDress, "items/dress#d"); },
         std::nullopt, {{F::ClothesDress, "items/dress#d"}}, {{F::ClothesTop, "", S::Ready}, {F::ClothesBottom, "", S::Ready}}},
    };
    for (const Case& c : cases) {
        // A fresh metadata per case keeps dirty flags and states of one case out of the next.
        DovinaMetadata m;
        m.Update();
        c.describe(m);
        const auto entries = m.ensureRequiredAssets(c.disabled);
        std::vector<std::pair<F, std::string>> got;
        for (const auto& e : entries) got.emplace_back(e.property, e.path);
        EXPECT_EQ(got, c.requests) << c.label;
        for (const Expect& e : c.after) {
            EXPECT_EQ(m.Get(e.flag), e.value) << c.label << " " << DovinaPropertyFlagName(e.flag);
            EXPECT_EQ(m.GetAssetState(e.flag), e.state) << c.label << " " << DovinaPropertyFlagName(e.flag);
        }
        // The extra checks are picked by words in the label. Whoever renames a case must keep
        // "disabled", "dress" or "unknown" in it, or its checks no longer run.
        if (std::string(c.label).find("disabled") != std::string::npos) {
            EXPECT_TRUE(m.IsDirty(F::Hair));
        }
        if (std::string(c.label).find("dress") != std::string::npos) {
            ASSERT_TRUE(m.GetAsset(F::ClothesTop));
            EXPECT_TRUE(m.GetAsset(F::ClothesTop)->placeholder);
        }
        if (std::string(c.label).find("unknown") != std::string::npos) {
            ASSERT_TRUE(m.GetAssetResult(F::Hair));
            EXPECT_TRUE(m.GetAsset(F::Hair)->placeholder);
            EXPECT_FALSE(m.GetAssetResult(F::Hair)->CanRelease);
        }
    }
}

TEST_F(DovinaAssetPrepareTest, EmptyTopAndBottomWithoutDressWearTheDefaultsWithoutARequest) {
    metadata_->SetDirtyFlags({F::ClothesTop, F::ClothesBottom});
    // Switched on beforehand, so that the check below sees the preparation switch it off.
    metadata_->SetEnableTransform(F::ClothesTop, true);
    // Nothing is pumped between this call and the checks: the defaults are stored before
    // PrepareAssets returns, which the empty in-flight table confirms.
    auto prepare = metadata_->PrepareAssets({});
    EXPECT_FALSE(prepare->keepWaiting());
    EXPECT_EQ(DovinaAssetRequest::InFlightCount(), 0u);
    EXPECT_EQ(AssetObject(F::ClothesTop), top_);
    EXPECT_EQ(AssetObject(F::ClothesBottom), bottom_);
    EXPECT_EQ(metadata_->GetAssetState(F::ClothesTop), S::Ready);
    EXPECT_FALSE(metadata_->GetEnableTransform(F::ClothesTop)) << "an empty item's placement is switched off";
    EXPECT_FALSE(metadata_->GetAssetResult(F::ClothesTop)->CanRelease) << "the shared default is never destroyed";
}

// Only plain textures shrink with the quality: skin is whole at Best and Normal, halved at Fast
// and quartered at VeryFast. Lips keep the chunk type even at VeryFast, and hair asks for a
// template object at Fast. The key "$probe" is not stored by this test, so no transfer is
// involved.
TEST_F(DovinaAssetPrepareTest, TheRequestedKindFollowsThePropertyAndTheTextureQuality) {
    using Q = DovinaTextureQuality;
    const std::vector<std::tuple<F, Q, T>> cases = {
        {F::Skin, Q::Best, T::Texture},      {F::Skin, Q::Normal, T::Texture},  {F::Skin, Q::Fast, T::HalfTexture},
        {F::Skin, Q::VeryFast, T::QuadTexture}, {F::Lips, Q::VeryFast, T::TextureWithChunk}, {F::Lips, Q::Best, T::TextureWithChunk},
        {F::Hair, Q::Fast, T::TemplateObject}, {F::BaseModel, Q::Best, T::BaseModel},
    };
    for (const auto& [flag, quality, type] : cases) {
        auto request = DovinaAssetPrepareRequests::CreateAssetRequest(flag, "$probe", quality);
        EXPECT_EQ(request->Type(), type) << DovinaPropertyFlagName(flag) << " " << static_cast<int>(quality);
    }
}

TEST_F(DovinaAssetPrepareTest, AFailedDressDressesTopAndBottomInTheDefaults) {
    // This file is never written, so the request is bound to fail and the fallback has to step in.
    metadata_->Set(F::ClothesDress, (root_ / "absent.qva").string() + "#dress");
    auto prepare = metadata_->PrepareAssets({});
    ASSERT_TRUE(PumpUntil([&] { return !prepare->keepWaiting(); }));
    EXPECT_EQ(AssetObject(F::ClothesTop), top_);
    EXPECT_EQ(AssetObject(F::ClothesBottom), bottom_);
    EXPECT_EQ(metadata_->GetAssetResult(F::ClothesDress), nullptr);
    EXPECT_EQ(metadata_->GetAssetState(F::ClothesDress), S::Progressing) << "the dress's own slot is left as it was";

    // A failed top or other property: the default top, or nothing at all.
    metadata_->Set(F::ClothesTop, (root_ / "absent.qva").string() + "#top");
    metadata_->Set(F::Hair, (root_ / "absent.qva").string() + "#hair");
    auto again = metadata_->PrepareAssets({});
    ASSERT_TRUE(PumpUntil([&] { return !again->keepWaiting(); }));
    EXPECT_EQ(AssetObject(F::ClothesTop), top_);
    // Ready therefore does not promise an asset: after a failed request the state is Ready and the
    // result is null, so readers must check both.
    EXPECT_EQ(metadata_->GetAssetState(F::Hair), S::Ready);
    EXPECT_EQ(metadata_->GetAssetResult(F::Hair), nullptr);
}

TEST_F(DovinaAssetPrepareTest, ABundleTemplateBecomesTheAsset) {
    // The bare hash names no asset, so the archive's primary one is loaded, and the object carries
    // its full asset path as its name.
    metadata_->Set(F::Hair, Bundle("hair") + "#");
    auto prepare = metadata_->PrepareAssets({});
    ASSERT_TRUE(PumpUntil([&] { return !prepare->keepWaiting(); }));
    ASSERT_NE(AssetObject(F::Hair), nullptr);
    EXPECT_EQ(AssetObject(F::Hair)->Name(), "assets/hair.prefab");
    EXPECT_EQ(metadata_->GetAssetState(F::Hair), S::Ready);
}

TEST_F(DovinaAssetPrepareTest, ResultsAreStoredInListOrderAndAChangedValueReleasesItsResult) {
    // Holding affects a whole server, so two are needed to let the second entry finish while the
    // first still waits.
    DovinaPlatformPeer slow, fast;
    ASSERT_TRUE(slow.Start());
    ASSERT_TRUE(fast.Start());
    slow.HoldAssets(true);
    slow.AddAsset("skin", Png());
    fast.AddAsset("detail", Png());
    const std::string skin = slow.Address() + "/assets/skin";
    const std::string detail = fast.Address() + "/assets/detail";
    metadata_->Set(F::Skin, skin);
    metadata_->Set(F::SkinDetail, detail);
    // Skin comes before its detail in the list, so the held skin keeps the finished detail from
    // being stored.
    auto prepare = metadata_->PrepareAssets({});
    EXPECT_EQ(prepare->count, 2);
    // A request joining the fast one ends when it does.
    auto probe = DovinaAssetRequest::Create(detail, T::Texture);
    ASSERT_TRUE(PumpUntil([&] { return !probe->keepWaiting(); }));
    // The pump stops as soon as the probe is done. One more tick gives the preparation the chance
    // to store the detail too early, which the next checks would catch.
    DovinaRoutineRunner::Tick();
    EXPECT_TRUE(prepare->keepWaiting());
    EXPECT_EQ(metadata_->GetAssetState(F::SkinDetail), S::Progressing) << "stored only after the first";
    slow.HoldAssets(false);
    ASSERT_TRUE(PumpUntil([&] { return !prepare->keepWaiting(); }));
    EXPECT_EQ(metadata_->GetAssetState(F::Skin), S::Ready);
    EXPECT_EQ(metadata_->GetAssetState(F::SkinDetail), S::Ready);
    ASSERT_TRUE(metadata_->GetAssetResult(F::Skin) && metadata_->GetAssetResult(F::Skin)->GetTexture());
    // The probe took a reference of its own on the shared result, so it has to give that back
    // itself.
    if (probe->GetResult()) probe->GetResult()->SafeRelease();

    // The value changes while its request runs: the result is released, the slot left alone.
    slow.AddAsset("skin2", Png());
    metadata_->Set(F::Skin, slow.Address() + "/assets/skin2");
    // Held before the preparation starts; otherwise the answer could be stored before the value
    // changes and the case would not be reached.
    slow.HoldAssets(true);
    auto changed = metadata_->PrepareAssets({});
    metadata_->Set(F::Skin, "");
    slow.HoldAssets(false);
    ASSERT_TRUE(PumpUntil([&] { return !changed->keepWaiting(); }));
    EXPECT_EQ(metadata_->GetAssetResult(F::Skin), nullptr);
    EXPECT_EQ(metadata_->GetAssetState(F::Skin), S::NotYet) << "left for the preparation of the new value";
}

TEST_F(DovinaAssetPrepareTest, ACancelledPreparationGivesBackTheBundleThatLoadsLate) {
    DovinaPlatformPeer peer;
    ASSERT_TRUE(peer.Start());
    // "HAIR_LATE#" is a hosted id without an address of its own, so the asset host must point at
    // this server.
    DovinaService::SetAssetHost(peer.Address());
    qv::tools::AssetArchiveWriter w;
    w.AddText("assets/late.prefab", "object", "{}").SetPrimaryAsset("assets/late.prefab");
    const std::vector<std::uint8_t> bytes = w.Build();
    peer.AddAsset("HAIR_LATE", bytes);
    peer.HoldAssets(true);
    metadata_->Set(F::Hair, "HAIR_LATE#");
    auto prepare = metadata_->PrepareAssets({});
    // Waits until the server has seen the request, so that the cancel meets a transfer under way
    // and not one still to be sent.
    ASSERT_TRUE(PumpUntil([&] { return !peer.Requests().empty(); }));
    // The avatar goes while its hair loads.
    prepare->Cancel();
    metadata_.reset();
    peer.HoldAssets(false);
    ASSERT_TRUE(PumpUntil([&] { return DovinaAssetRequest::InFlightCount() == 0; }));
    // An empty in-flight table does not yet mean that each routine has had its last step; these
    // ticks let what is left run and drop the late bundle.
    for (int i = 0; i < 5; ++i) DovinaRoutineRunner::Tick();
    // Nobody holds the bundle: the same bytes load afresh, not as the archive still held.
    EXPECT_EQ(AssetBundleRef::LoadFromMemory(bytes)->ReferenceCount, 0);
}

} // namespace
} // namespace qv
