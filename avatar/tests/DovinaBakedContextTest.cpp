// The baked context on the synthetic body: its first full update makes the combiner and registers
// it with the level-of-detail manager; every full update shows the parts again at its start and
// merges them at its end; destroying it leaves the manager.
#include "AvatarKitFixture.h"
#include "avatar/DovinaBakedContext.h"
#include "avatar/DovinaContextLODManager.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

namespace qv {
namespace {

class DovinaBakedContextTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
    }
};

TEST_F(DovinaBakedContextTest, EveryFullUpdateEndsInOneMergedRendererAndTheManagerKnowsTheAvatar) {
    ReadyInitializer();
    auto* manager = scene_.CreateObject("LOD")->AddComponent<DovinaContextLODManager>();
    engine::Object* avatar = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
    avatar->SetActive(true);
    auto* context = avatar->AddComponent<DovinaBakedContext>();
    EXPECT_EQ(context->Combiner(), nullptr) << "no combiner before the first full update";
    context->Initialize(nullptr);
    ASSERT_TRUE(StepUntil([&] { return !context->IsContentLoading() && context->Combiner() && context->Combiner()->MergedMesh(); }));

    DovinaContextCombiner* combiner = context->Combiner();
    engine::SkinnedMeshRenderer* merged = combiner->CombinedRenderer();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(context->CombinedRenderer(), merged);
    EXPECT_EQ(context->DovinaContext::CombinedRenderer(), merged) << "the context shows the merged renderer";
    EXPECT_FALSE(context->Renderer()->GetObject().ActiveSelf()) << "the body's own renderer is hidden";
    EXPECT_TRUE(context->Enabled()) << "enabled again after the merge";
    EXPECT_EQ(merged->GetTransform().Parent(), &avatar->GetTransform());
    EXPECT_GE(combiner->MergedMesh()->VertexCount(), context->Renderer()->SharedMesh()->VertexCount());
    EXPECT_TRUE(DovinaContextLODManager::Contains(context));
    EXPECT_EQ(DovinaContextLODManager::Instance(), manager);

    // Forced again: restored at the start, merged at the end, on the same renderer.
    const engine::Mesh* first = combiner->MergedMesh();
    context->Metadata()->SetAllDirty();
    context->ForceUpdate();
    EXPECT_EQ(context->Combiner(), combiner);
    EXPECT_EQ(combiner->CombinedRenderer(), merged);
    EXPECT_TRUE(merged->Enabled());
    EXPECT_EQ(merged->SharedMesh(), combiner->MergedMesh());
    EXPECT_NE(combiner->MergedMesh(), first) << "merged anew";
    EXPECT_FALSE(context->Renderer()->GetObject().ActiveSelf());

    // The manager's rule reaches the merged renderer: far from the camera, one-bone skinning.
    if (context->LODHeadTransform()) {
        engine::Object* cam = scene_.CreateObject("Camera");
        cam->GetTransform().SetPosition({0, 1, 40});
        cam->GetTransform().SetEulerAngles({0, 180, 0});
        manager->mainCamera = engine::Ref<engine::Camera>(cam->AddComponent<engine::Camera>());
        const engine::SkinQuality before = merged->Quality();
        stepper_.Step();
        EXPECT_EQ(context->LODFlags(), DovinaLODFlags::All);
        EXPECT_EQ(merged->Quality(), engine::SkinQuality::Bone1);
        EXPECT_EQ(context->MaskAttachments(), 1);
        cam->GetTransform().SetPosition({0, 1, 2});
        stepper_.Step();
        EXPECT_EQ(context->LODFlags(), DovinaLODFlags::None) << "near and facing the camera";
        EXPECT_EQ(merged->Quality(), before);
    } else {
        ADD_FAILURE() << "the base model's rig names no head";
    }

    scene_.DestroyImmediate(avatar);
    EXPECT_EQ(DovinaContextLODManager::Count(), 0u) << "gone from the manager with the avatar";
    scene_.DestroyImmediate(&manager->GetObject());
}

} // namespace
} // namespace qv
