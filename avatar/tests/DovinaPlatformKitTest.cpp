// The kit installed as the characters subsystem's avatar platform: an avatar character's
// definition becomes a film actor on the synthetic body, through the actor's own steps.
#include "AvatarKitFixture.h"
#include "avatar/DovinaActorContext.h"
#include "avatar/DovinaContext.h"
#include "avatar/DovinaPlatformKit.h"
#include "avatar/DovinaWornItem.h"
#include "characters/dovina/DovinaActor.h"
#include "characters/dovina/DovinaPlatform.h"
#include "characters/dovina/IDovinaCharacterLoader.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "avatar/DovinaPlatformMetadata.h"
#include "avatarclient/DovinaService.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

namespace qv {
namespace {

using F = DovinaPropertyFlag;

class DovinaPlatformKitTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
        DovinaPlatform::Install(std::make_shared<DovinaPlatformKit>());
        ASSERT_TRUE(peer_.Start());
        DovinaService::SetAPIHost(peer_.Address());
        DovinaService::SetAssetHost(peer_.Address());
    }
    void TearDown() override {
        peer_.Stop();
        DovinaService::ResetSettings();
        DovinaPlatform::Install(nullptr);
        AvatarKitFixture::TearDown();
    }
    DovinaPlatformPeer peer_;
};

TEST_F(DovinaPlatformKitTest, ADefinitionIsReadAsOutsideText) {
    DovinaPlatformKit kit;
    EXPECT_EQ(kit.ParseMetadata("{not json"), nullptr);
    EXPECT_NE(kit.ParseMetadata("{}"), nullptr);
    // Only the platform's hosts and the kit's own stores may be named.
    DovinaMetadata definition;
    definition.Set(F::Hair, (root_ / "local.qva").string() + "#");
    definition.Set(F::ClothesTop, "http://elsewhere.example/bundles/top#");
    definition.Set(F::AccessoryHeadwear, "../../etc/passwd");
    definition.Set(F::ClothesShoes, peer_.Address() + "/bundles/shoes#");
    auto parsed = kit.ParseMetadata(definition.ToJSON());
    ASSERT_NE(parsed, nullptr);
    DovinaMetadata* metadata = static_cast<DovinaPlatformMetadata&>(*parsed).Get();
    EXPECT_EQ(metadata->Get(F::Hair), "");
    EXPECT_EQ(metadata->Get(F::ClothesTop), "");
    EXPECT_EQ(metadata->Get(F::AccessoryHeadwear), "");
    EXPECT_EQ(metadata->Get(F::ClothesShoes), peer_.Address() + "/bundles/shoes#");
    EXPECT_TRUE(metadata->IsDirty(F::ClothesShoes));
}

TEST_F(DovinaPlatformKitTest, TheKitGivesTheBaseModelsNameDescriptionAndMaterialsAndTheInternalArchives) {
    DovinaPlatformKit kit;
    stepper_.Step();
    EXPECT_EQ(kit.BaseModelName(), "DovinaBaseModel");
    EXPECT_EQ(kit.CreateDefaultHumanDescription().skeleton.size(), 106u);
    const auto base = kit.BaseModelMaterials();
    ASSERT_EQ(base.size(), 3u);
    EXPECT_EQ(base[0]->Name(), "body");
    // Before the initializer has it, and after: the same three materials.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::optional<std::vector<std::string>> names;
        kit.LoadInternalBundleMaterials([&](bool loaded, std::vector<std::shared_ptr<engine::Material>> materials) {
            EXPECT_TRUE(loaded);
            names.emplace();
            for (const auto& m : materials) names->push_back(m->Name());
        });
        ASSERT_TRUE(StepUntil([&] { return names.has_value(); }));
        EXPECT_EQ(*names, (std::vector<std::string>{"body", "eye", "eyelash"}));
        if (pass == 0) ReadyInitializer();
    }
    std::filesystem::remove(root_ / "streaming" / DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY / DovinaInitializer::InternalResourceAssetBundleName);
    DovinaInitializer::ResetForNewRun();
    DovinaAssetRequest::ResetForNewRun();
    AssetBundleRef::ForgetLoadedBundles();
    std::optional<bool> answer;
    kit.LoadInternalBundleMaterials([&](bool loaded, std::vector<std::shared_ptr<engine::Material>>) { answer = loaded; });
    ASSERT_TRUE(StepUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer) << "a missing archive is answered, not waited for";
}

TEST_F(DovinaPlatformKitTest, AnAvatarCharacterBecomesAFilmActorOfTheSyntheticBody) {
    qv::tools::AssetArchiveWriter w;
    w.AddText("assets/bob.prefab", "object", "{}").SetPrimaryAsset("assets/bob.prefab");
    peer_.AddBundle("bob", w.Build());
    DovinaMetadata definition;
    definition.Name = "Ada";
    definition.Set(F::Hair, peer_.Address() + "/bundles/bob#");
    const engine::Json characterTemplate = {{"type", "Dovina"}, {"name", "Ada"}, {"definition", engine::Json::parse(definition.ToJSON())}};

    stepper_.Step(); // the scene becomes the current one
    std::string error;
    auto actor = DovinaActor::Create(characterTemplate, error);
    ASSERT_NE(actor, nullptr) << error;
    ASSERT_TRUE(StepUntil([&] { return actor->IsInitialized(); })) << "the actor's avatar is built";
    engine::Object* avatar = actor->AvatarObject();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->Name(), DovinaContext::kContextObjectName);
    auto* context = avatar->GetComponent<DovinaContext>();
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->IsContentLoading());
    EXPECT_EQ(context->Metadata()->Name.value_or(""), "Ada");
    ASSERT_NE(context->GetWearable(IDovinaDeformable::Kind::Hair, F::Hair), nullptr);

    actor->ApplyQuorvaneSettings();
    EXPECT_TRUE(context->ExpressionManualUpdate()) << "the film's face drives it";
    const engine::Avatar* rig = context->Animator()->GetAvatar();
    ASSERT_NE(rig, nullptr);
    EXPECT_TRUE(rig->IsValid());
    EXPECT_TRUE(rig->BoneName(engine::HumanBodyBones::LeftEye).empty()) << "the eyes are masked out of the film's rig";
    EXPECT_FALSE(rig->BoneName(engine::HumanBodyBones::Head).empty());
    EXPECT_GT(actor->HeightScalar(), 0.0f);
    ASSERT_TRUE(StepUntil([&] { return !context->IsContentLoading(); })) << "the forced update's preparation ends";
    ASSERT_NE(context->GetWearable(IDovinaDeformable::Kind::Hair, F::Hair), nullptr) << "worn after the actor's full update";
}

} // namespace
} // namespace qv
