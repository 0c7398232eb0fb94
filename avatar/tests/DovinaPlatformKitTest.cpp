// The kit installed as the characters subsystem's avatar platform: an avatar character's
// definition becomes a film actor on the synthetic body, through the actor's own steps.
#include "AvatarKitFixture.h"
#include "avatar/loaders/DovinaActorContext.h"
#include "avatar/periphery/DovinaBakedContext.h"
#include "avatar/body/DovinaBaseModel.h"
#include "avatar/periphery/DovinaBlendShapeMask.h"
#include "avatar/periphery/DovinaContextLODManager.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/loaders/DovinaPlatformKit.h"
#include "characters/dovina/DovinaActor.h"
#include "characters/dovina/DovinaPlatform.h"
#include "characters/dovina/IDovinaCharacterLoader.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Camera.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"
#include "avatar/loaders/DovinaPlatformMetadata.h"
#include "avatarclient/web/DovinaService.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

namespace qv {
namespace {

using F = DovinaPropertyFlag;

// Runs the kit behind the real platform entry points, with a peer in this process answering as
// both service hosts. The platform and the hosts are set through static calls, so destroying the
// fixture would not undo them; what SetUp installs, TearDown has to take back.
class DovinaPlatformKitTest : public AvatarKitFixture {
protected:
    // The hosts are pointed at the peer after Start has succeeded. A failed ASSERT_TRUE returns
    // from SetUp at that point, leaving the hosts as they were and the test body unrun, but
    // googletest still calls TearDown.
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
        DovinaPlatform::Install(std::make_shared<DovinaPlatformKit>());
        ASSERT_TRUE(peer_.Start());
        DovinaService::SetAPIHost(peer_.Address());
        DovinaService::SetAssetHost(peer_.Address());
    }
    // Undoes SetUp in reverse, with the base fixture last because it was set up first. Without the
    // reset and the null install, a later test in the same process would meet this kit and the
    // address of a stopped peer.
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
    // Malformed text gives null, while an empty object is a valid definition. A caller can
    // therefore treat null as unreadable without also refusing a character that sets nothing.
    EXPECT_EQ(kit.ParseMetadata("{not json"), nullptr);
    EXPECT_NE(kit.ParseMetadata("{}"), nullptr);
    // Only the platform's hosts and the kit's own stores may be named.
    DovinaMetadata definition;
    // Four slots with four origins: a file on disk, a foreign host, a relative path that climbs
    // out of its directory, and the peer. The last passes because SetUp made the peer's address
    // the API and asset host. A refused value reads back as an empty string and does not fail the
    // whole definition, so the parse still returns an object.
    definition.Set(F::Hair, (root_ / "local.qva").string() + "#");
    definition.Set(F::ClothesTop, "http://elsewhere.example/bundles/top#");
    definition.Set(F::AccessoryHeadwear, "../../etc/passwd");
    definition.Set(F::ClothesShoes, peer_.Address() + "/bundles/shoes#");
    auto parsed = kit.ParseMetadata(definition.ToJSON());
    ASSERT_NE(parsed, nullptr);
    // The cast is unchecked: it relies on the kit's parser returning its own metadata type behind
    // the platform's interface. The pointer is read while parsed is still in scope.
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
    // The count pins the synthetic skeleton: adding or removing a bone in the default description
    // fails here.
    EXPECT_EQ(kit.CreateDefaultHumanDescription().skeleton.size(), 106u);
    const auto base = kit.BaseModelMaterials();
    ASSERT_EQ(base.size(), 3u);
    EXPECT_EQ(base[0]->Name(), "body");
    // Before the initializer has it, and after: the same three materials.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // An empty optional means the callback has not run, which a plain vector could not tell
        // from an answer with no materials. It belongs to a single pass and is captured by
        // reference, so the wait below has to see the answer before the pass ends.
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
    // The two passes above have already loaded this archive, so deleting the file is not enough.
    // The initializer, the asset requests and the record of loaded bundles are reset as well, or
    // an earlier load could still answer for the missing file.
    std::filesystem::remove(root_ / "streaming" / DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY / DovinaInitializer::InternalResourceAssetBundleName);
    DovinaInitializer::ResetForNewRun();
    DovinaAssetRequest::ResetForNewRun();
    AssetBundleRef::ForgetLoadedBundles();
    // Three outcomes are kept apart: no value while nothing has answered, true for loaded, false
    // for a reported failure. The wait ends on either answer, and the check after it accepts false
    // alone.
    std::optional<bool> answer;
    kit.LoadInternalBundleMaterials([&](bool loaded, std::vector<std::shared_ptr<engine::Material>>) { answer = loaded; });
    ASSERT_TRUE(StepUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer) << "a missing archive is answered, not waited for";
}

TEST_F(DovinaPlatformKitTest, AnAvatarCharacterBecomesAFilmActorOfTheSyntheticBody) {
    qv::tools::AssetArchiveWriter w;
    w.AddText("assets/bob.prefab", "object", "{}").SetPrimaryAsset("assets/bob.prefab");
    // The peer has the bundle before the actor is created, so the address in the hair slot can be
    // answered when the avatar asks for it.
    peer_.AddBundle("bob", w.Build());
    DovinaMetadata definition;
    definition.Name = "Ada";
    definition.Set(F::Hair, peer_.Address() + "/bundles/bob#");
    // ToJSON gives text, which is parsed again so that the definition sits in the template as a
    // nested object and not as a quoted string.
    const engine::Json characterTemplate = {{"type", "Dovina"}, {"name", "Ada"}, {"definition", engine::Json::parse(definition.ToJSON())}};

    stepper_.Step(); // the scene becomes the current one
    std::string error;
    // Create returns an actor whose avatar is still to be built; the building goes on over the
    // steps that follow. The context is therefore looked up after IsInitialized, by which time the
    // first content load must be over too.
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

    // Applying the settings starts a second, forced update of an avatar that is already dressed.
    // That is why loading is waited for again before the hair is looked up a second time: the
    // wearable has to survive the update.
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

TEST_F(DovinaPlatformKitTest, ASecondActorOfOneDescriptionIsMergedFollowsTheSameFaceAndDropsItsDetailFarFromTheCamera) {
    DovinaMetadata definition;
    definition.Name = "Ada";
    // An eye colour gives the two characters a look to share without a bundle from the peer. The
    // name changes between the templates and the colour does not, so the name must not count when
    // descriptions are compared.
    definition.SetColor(F::Eye, "00FF00");
    const engine::Json characterTemplate = {{"type", "Dovina"}, {"name", "Ada"}, {"definition", engine::Json::parse(definition.ToJSON())}};
    engine::Object* cam = scene_.CreateObject("Main Camera");
    cam->SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cam->AddComponent<engine::Camera>();
    // The half turn about y makes the camera look down negative z, towards the origin. An avatar
    // at the origin is 2 units away in depth, and one at z = -30 is 32 away, which is how the end
    // of the test switches the detail.
    cam->GetTransform().SetPosition({0, 1, 2});
    cam->GetTransform().SetEulerAngles({0, 180, 0});

    stepper_.Step();
    std::string error;
    auto first = DovinaActor::Create(characterTemplate, error);
    ASSERT_NE(first, nullptr) << error;
    // Another character of the same look.
    definition.Name = "Bea";
    const engine::Json twinTemplate = {{"type", "Dovina"}, {"name", "Bea"}, {"definition", engine::Json::parse(definition.ToJSON())}};
    auto second = DovinaActor::Create(twinTemplate, error);
    ASSERT_NE(second, nullptr) << error;
    ASSERT_TRUE(StepUntil([&] { return first->IsInitialized() && second->IsInitialized(); }));
    first->ApplyQuorvaneSettings();
    second->ApplyQuorvaneSettings();
    auto* live = first->AvatarObject()->GetComponent<DovinaContext>();
    // The merged context is also a DovinaContext, so the lookup by base type finds either kind and
    // the dynamic cast tells them apart: null means a plain avatar.
    auto* baked = dynamic_cast<DovinaBakedContext*>(second->AvatarObject()->GetComponent<DovinaContext>());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(dynamic_cast<DovinaBakedContext*>(live), nullptr) << "the first of a description is a plain avatar";
    ASSERT_NE(baked, nullptr) << "the second is merged";
    ASSERT_TRUE(StepUntil([&] { return !live->IsContentLoading() && !baked->IsContentLoading(); }));
    ASSERT_NE(baked->CombinedRenderer(), nullptr);
    ASSERT_NE(DovinaContextLODManager::Instance(), nullptr) << "the kit made the level-of-detail manager";
    EXPECT_TRUE(DovinaContextLODManager::Contains(baked));

    // The same expression on both: the merged face takes the live face's shape.
    engine::SkinnedMeshRenderer* merged = baked->CombinedRenderer();
    const std::vector<DovinaMetadata::BlendShapeItem> face{{"jawopen", 0.7f}, {"eyeblinkleft", 1.0f}};
    live->ApplyFacialExpressions(&face);
    baked->ApplyFacialExpressions(&face);
    engine::Mesh liveShape, mergedShape;
    live->Renderer()->BakeMesh(liveShape);
    merged->BakeMesh(mergedShape);
    const auto& a = liveShape.Vertices();
    const auto& b = mergedShape.Vertices();
    ASSERT_GE(b.size(), a.size()) << "the body's vertices come first in the merged mesh";
    // Baked vertices are in their own renderer's space, and the two renderers need not share a
    // transform. Going through world space into each avatar's root space makes them comparable
    // wherever the two avatars stand.
    const engine::Matrix4x4 liveToAvatar = live->GetTransform().WorldToLocalMatrix() * live->Renderer()->GetTransform().LocalToWorldMatrix();
    const engine::Matrix4x4 mergedToAvatar = baked->GetTransform().WorldToLocalMatrix() * merged->GetTransform().LocalToWorldMatrix();
    float worst = 0.0f, opened = 0.0f;
    engine::Mesh closed;
    // A null expression list clears the face, and the shape baked now is the closed one. The open
    // vertices in a belong to liveShape, a separate mesh, so this bake does not overwrite them.
    live->ApplyFacialExpressions(nullptr);
    live->Renderer()->BakeMesh(closed);
    // The loop covers the live mesh's vertices; further ones in the merged mesh are not compared.
    // The opened distance guards the result: if neither face had moved, worst could be tiny and
    // prove nothing.
    for (std::size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, (liveToAvatar.MultiplyPoint3x4(a[i]) - mergedToAvatar.MultiplyPoint3x4(b[i])).Magnitude());
        opened = std::max(opened, (a[i] - closed.Vertices()[i]).Magnitude());
    }
    EXPECT_GT(opened, 1e-3f) << "the expression moves the face";
    EXPECT_LT(worst, 1e-3f) << "the merged face within a millimetre of the live one";

    // Far from the camera the merged avatar drops its detail; near it, it gets it back.
    second->AvatarObject()->GetTransform().SetPosition({0, 0, -30});
    stepper_.Step();
    EXPECT_EQ(baked->LODFlags(), DovinaLODFlags::All);
    EXPECT_EQ(merged->Quality(), engine::SkinQuality::Bone1);
    ASSERT_NE(DovinaBlendShapeMask::GraphOf(*baked), nullptr);
    stepper_.Step();
    const int jaw = merged->SharedMesh()->GetBlendShapeIndex("dovina.jawOpen");
    ASSERT_GE(jaw, 0);
    // The list that moved the face near the camera is applied again at a distance. It asks for a
    // jaw weight of 0.7, so reading exactly 0 shows the mask at work and not a missing request.
    baked->ApplyFacialExpressions(&face);
    stepper_.Step();
    EXPECT_EQ(merged->GetBlendShapeWeight(jaw), 0.0f) << "the mask holds the face still";
    second->AvatarObject()->GetTransform().SetPosition({0, 0, 0});
    stepper_.Step();
    EXPECT_EQ(baked->LODFlags(), DovinaLODFlags::None);
    EXPECT_NE(merged->Quality(), engine::SkinQuality::Bone1);
    EXPECT_EQ(DovinaBlendShapeMask::GraphOf(*baked), nullptr);
    EXPECT_EQ(live->LODFlags(), DovinaLODFlags::None) << "the plain avatar is not under the manager";
}

} // namespace
} // namespace qv
