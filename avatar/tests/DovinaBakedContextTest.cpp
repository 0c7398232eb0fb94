// The baked context on the synthetic body: its first full update makes the combiner and registers
// it with the level-of-detail manager; every full update shows the parts again at its start and
// merges them at its end; destroying it leaves the manager.
#include "AvatarKitFixture.h"
#include "avatar/periphery/DovinaBakedContext.h"
#include "avatar/body/DovinaBaseModel.h"
#include "avatar/periphery/DovinaBlendShapeMask.h"
#include "avatar/periphery/DovinaBlendShapeMaskGraph.h"
#include "engine/AnimationClip.h"
#include "engine/Mesh.h"
#include "avatar/periphery/DovinaContextLODManager.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <algorithm>

namespace qv {
namespace {

// The face's animation: one shape at full weight every frame.
class ShapeWriter : public engine::Component {
public:
    // The test fills in both fields before the first step that should write. With a dead target or
    // a negative index Update does nothing, so a half-prepared writer disturbs no renderer.
    engine::Ref<engine::SkinnedMeshRenderer> target;
    int index = -1;
    void Update() override {
        if (auto* renderer = target.Get(); renderer && index >= 0) renderer->SetBlendShapeWeight(index, 100.0f);
    }
};

// Writes the internal archive ahead of each test body, so that ReadyInitializer finds it there
// when the test calls it.
class DovinaBakedContextTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
    }
};

// Follows one avatar through its whole life: first merge, forced second merge, far from the
// camera, near again, destroyed. The stages build on each other, so a new check belongs in the
// stage whose state it needs.
TEST_F(DovinaBakedContextTest, EveryFullUpdateEndsInOneMergedRendererAndTheManagerKnowsTheAvatar) {
    ReadyInitializer();
    auto* manager = scene_.CreateObject("LOD")->AddComponent<DovinaContextLODManager>();
    engine::Object* avatar = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
    avatar->SetActive(true);
    auto* context = avatar->AddComponent<DovinaBakedContext>();
    EXPECT_EQ(context->Combiner(), nullptr) << "no combiner before the first full update";
    context->Initialize(nullptr);
    // Loading and merging take a number of frames. The combiner is tested before MergedMesh is
    // called on it, because it is null until the first full update; the ASSERT stops the test
    // here, as everything below dereferences both.
    ASSERT_TRUE(StepUntil([&] { return !context->IsContentLoading() && context->Combiner() && context->Combiner()->MergedMesh(); }));

    DovinaContextCombiner* combiner = context->Combiner();
    engine::SkinnedMeshRenderer* merged = combiner->CombinedRenderer();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(context->CombinedRenderer(), merged);
    // The qualified call goes to the base class's own CombinedRenderer and so bypasses the one in
    // the baked context. Both have to name the same renderer, or code that holds a plain
    // DovinaContext would work on another one.
    EXPECT_EQ(context->DovinaContext::CombinedRenderer(), merged) << "the context shows the merged renderer";
    EXPECT_FALSE(context->Renderer()->GetObject().ActiveSelf()) << "the body's own renderer is hidden";
    EXPECT_TRUE(context->Enabled()) << "enabled again after the merge";
    EXPECT_EQ(merged->GetTransform().Parent(), &avatar->GetTransform());
    // The body is itself one of the merged parts, so the merged mesh can't have fewer vertices
    // than the body alone.
    EXPECT_GE(combiner->MergedMesh()->VertexCount(), context->Renderer()->SharedMesh()->VertexCount());
    EXPECT_TRUE(DovinaContextLODManager::Contains(context));
    EXPECT_EQ(DovinaContextLODManager::Instance(), manager);

    // Forced again: restored at the start, merged at the end, on the same renderer.
    const engine::Mesh* first = combiner->MergedMesh();
    // With everything marked dirty the forced update is a full one. No step follows before the
    // checks, so showing the parts again and merging them must both be finished when ForceUpdate
    // returns.
    context->Metadata()->SetAllDirty();
    context->ForceUpdate();
    EXPECT_EQ(context->Combiner(), combiner);
    EXPECT_EQ(combiner->CombinedRenderer(), merged);
    EXPECT_TRUE(merged->Enabled());
    EXPECT_EQ(merged->SharedMesh(), combiner->MergedMesh());
    // The pointer to the earlier mesh is only compared and never read, since that mesh need not
    // outlive the second merge.
    EXPECT_NE(combiner->MergedMesh(), first) << "merged anew";
    EXPECT_FALSE(context->Renderer()->GetObject().ActiveSelf());

    // The manager's rule reaches the merged renderer: far from the camera, one-bone skinning.
    if (context->LODHeadTransform()) {
        engine::Object* cam = scene_.CreateObject("Camera");
        // At z = 40 and turned by 180 degrees about y, the camera looks back along z at the
        // avatar. The later position at z = 2 keeps this direction, so distance alone makes the
        // difference between the two checks.
        cam->GetTransform().SetPosition({0, 1, 40});
        cam->GetTransform().SetEulerAngles({0, 180, 0});
        manager->mainCamera = engine::Ref<engine::Camera>(cam->AddComponent<engine::Camera>());
        // Read before the step that lowers it, so the check after the camera's return can demand
        // exactly this quality back.
        const engine::SkinQuality before = merged->Quality();
        stepper_.Step();
        EXPECT_EQ(context->LODFlags(), DovinaLODFlags::All);
        EXPECT_EQ(merged->Quality(), engine::SkinQuality::Bone1);
        // Nobody attaches the mask here by hand: the graph must have come from the level-of-detail
        // flags set in the step above.
        ASSERT_NE(DovinaBlendShapeMask::GraphOf(*context), nullptr);
        EXPECT_TRUE(DovinaBlendShapeMask::GraphOf(*context)->IsPlaying());
        EXPECT_EQ(DovinaBlendShapeMask::GraphOf(*context)->GetObject().Name(), avatar->Name()) << "on the animation component's object";

        // While the mask plays, a shape its animation drives every frame stays at 0.
        auto* writer = scene_.CreateObject("face animation")->AddComponent<ShapeWriter>();
        writer->target = engine::Ref<engine::SkinnedMeshRenderer>(merged);
        // Looked up on the merged mesh, because the body's index of the same shape may belong to a
        // different shape there.
        writer->index = merged->SharedMesh()->GetBlendShapeIndex("dovina.jawOpen");
        ASSERT_GE(writer->index, 0);
        // The writer sets 100 during each of these steps. Reading 0 after the step therefore shows
        // that the mask acts later in the frame than the components' Update; in the opposite order
        // 100 would be left standing.
        for (int frame = 0; frame < 3; ++frame) {
            stepper_.Step();
            EXPECT_EQ(merged->GetBlendShapeWeight(writer->index), 0.0f) << "frame " << frame;
        }
        cam->GetTransform().SetPosition({0, 1, 2});
        stepper_.Step();
        EXPECT_EQ(context->LODFlags(), DovinaLODFlags::None) << "near and facing the camera";
        EXPECT_EQ(merged->Quality(), before);
        EXPECT_EQ(DovinaBlendShapeMask::GraphOf(*context), nullptr) << "detached";
        // The step before this one removed the mask, but its order against the writer within that
        // frame isn't fixed by the test. Only a further frame, run wholly without the mask, has to
        // show 100.
        stepper_.Step();
        EXPECT_EQ(merged->GetBlendShapeWeight(writer->index), 100.0f) << "the animation shows again";
        // The writer sits on an object of its own, so destroying the avatar would not remove it.
        scene_.DestroyImmediate(&writer->GetObject());
    } else {
        // Without a head transform the distance stage can't run, and that must count as a failure
        // instead of passing unnoticed.
        ADD_FAILURE() << "the base model's rig names no head";
    }

    // The avatar goes while the manager still lives, so the count of 0 shows that the context took
    // itself off the list and was not merely dropped together with the manager.
    scene_.DestroyImmediate(avatar);
    EXPECT_EQ(DovinaContextLODManager::Count(), 0u) << "gone from the manager with the avatar";
    scene_.DestroyImmediate(&manager->GetObject());
}

// Calls Attach and Detach directly, with no manager in the scene, to pin down what repeated calls
// do to the graph.
TEST_F(DovinaBakedContextTest, TheMaskIsOneGraphPerAvatarPlayedAgainOnASecondAttach) {
    ReadyInitializer();
    DovinaContext* context = LiveAvatar();
    ASSERT_NE(context, nullptr);
    // Detaching a context that never had a mask must be harmless and must not create a graph on
    // the way.
    DovinaBlendShapeMask::Detach(*context);
    EXPECT_EQ(DovinaBlendShapeMask::GraphOf(*context), nullptr) << "never attached: nothing";
    DovinaBlendShapeMask::Attach(*context);
    DovinaBlendShapeMaskGraph* graph = DovinaBlendShapeMask::GraphOf(*context);
    ASSERT_NE(graph, nullptr);
    DovinaBlendShapeMask::Attach(*context);
    EXPECT_EQ(DovinaBlendShapeMask::GraphOf(*context), graph) << "no second graph";
    // Each Attach plays the graph once, the second one on the graph that already exists, which
    // makes two plays but one component.
    EXPECT_EQ(graph->PlayCount(), 2);
    EXPECT_EQ(context->GetObject().GetComponents<DovinaBlendShapeMaskGraph>().size(), 1u);
    // The clip keys every shape of the body at 0.
    ASSERT_NE(DovinaBlendShapeMask::Clip(), nullptr);
    EXPECT_EQ(DovinaBlendShapeMask::Clip()->Curves().size(), context->BaseModel()->BlendShapeNames().size());
    engine::SkinnedMeshRenderer* body = context->Renderer();
    // Starting from 40 makes the zeros below meaningful: they can only come from the clip.
    // Evaluate applies it at once, without a step.
    for (int k = 0; k < body->SharedMesh()->BlendShapeCount(); ++k) body->SetBlendShapeWeight(k, 40.0f);
    graph->Evaluate();
    for (int k = 0; k < body->SharedMesh()->BlendShapeCount(); ++k) EXPECT_EQ(body->GetBlendShapeWeight(k), 0.0f) << k;
    scene_.DestroyImmediate(&context->GetObject());
}

// Facial expressions come in by shape name, while the base model's table gives body indexes. The
// merged mesh has its own numbering, so the context has to go through the mesh's names; this test
// fails if it writes by body index.
TEST_F(DovinaBakedContextTest, FacialExpressionsReachTheMergedShapesByName) {
    ReadyInitializer();
    engine::Object* avatar = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
    avatar->SetActive(true);
    auto* context = avatar->AddComponent<DovinaBakedContext>();
    context->Initialize(nullptr);
    ASSERT_TRUE(StepUntil([&] { return !context->IsContentLoading() && context->Combiner() && context->Combiner()->MergedMesh(); }));
    engine::SkinnedMeshRenderer* merged = context->Combiner()->CombinedRenderer();
    const engine::Mesh* mesh = merged->SharedMesh();
    ASSERT_NE(mesh, nullptr);

    // A facial shape that the merged mesh numbers otherwise than the body does.
    const auto& names = context->BaseModel()->BlendShapeNames();
    std::string shape;
    int bodyIndex = -1, mergedIndex = -1;
    for (const auto& [name, index] : context->BaseModel()->FacialBlendShapeIndexes()) {
        // The table's index leads to the full name in the body's list, and the merged mesh is
        // asked for that name. A shape with the same index in both meshes is passed over, because
        // for it a write by body index would look correct. One at 12 in the body and 3 in the
        // merge would expose such a write.
        const int at = mesh->GetBlendShapeIndex(names[static_cast<std::size_t>(index)]);
        if (at >= 0 && at != index) {
            shape = name, bodyIndex = index, mergedIndex = at;
            break;
        }
    }
    ASSERT_EQ(mesh->BlendShapeCount(), static_cast<int>(context->BaseModel()->FacialBlendShapeIndexes().size())) << "the facial shapes carried over";
    // If no shape is numbered differently, the rest would prove nothing, so the test stops here.
    ASSERT_GE(mergedIndex, 0) << "the merged mesh renumbers the facial shapes";
    // 7 is a marker that no expected write produces: a facial shape ends at 0 or 50, so a 7 found
    // afterwards means the shape was left alone.
    for (int k = 0; k < mesh->BlendShapeCount(); ++k) merged->SetBlendShapeWeight(k, 7.0f);

    // The item's weight is a fraction and the renderer's runs to 100, so 0.5 has to arrive as 50.
    const std::vector<DovinaMetadata::BlendShapeItem> smile{{shape, 0.5f}};
    context->ApplyFacialExpressions(&smile);
    EXPECT_FLOAT_EQ(merged->GetBlendShapeWeight(mergedIndex), 50.0f) << shape;
    for (int k = 0; k < mesh->BlendShapeCount(); ++k) {
        const std::string name = mesh->GetBlendShapeName(k);
        // Decides by name whether the merged shape is a facial one, resolving each table entry
        // through the body's name list.
        const bool facial = std::any_of(context->BaseModel()->FacialBlendShapeIndexes().begin(), context->BaseModel()->FacialBlendShapeIndexes().end(),
                                        [&](const auto& entry) { return names[static_cast<std::size_t>(entry.second)] == name; });
        if (k == mergedIndex) continue;
        // A facial shape missing from the list is reset to 0, so an expression replaces the one
        // before it; shapes that are not facial keep their marker.
        EXPECT_FLOAT_EQ(merged->GetBlendShapeWeight(k), facial ? 0.0f : 7.0f) << name << (k == bodyIndex ? " (the body's index of the shape)" : "");
    }
    scene_.DestroyImmediate(avatar);
}

// A deformation baked into the vertices has no shape left on the merged renderer, yet it must
// still move the head bones. The weights recorded at the merge have to supply it.
TEST_F(DovinaBakedContextTest, TheMergedFaceReadsItsOwnShapesAndTheBakedDeformations) {
    ReadyInitializer();
    engine::Object* avatar = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
    avatar->SetActive(true);
    auto* context = avatar->AddComponent<DovinaBakedContext>();
    auto metadata = DovinaMetadata::CreateDefault();
    // A face deformation that the merge bakes into the positions: the evaluator reads its weight
    // from the weights recorded at the merge.
    metadata->BlendShapes.push_back({"facelong", 0.5f});
    context->Initialize(std::move(metadata));
    ASSERT_TRUE(StepUntil([&] { return !context->IsContentLoading() && context->Combiner() && context->Combiner()->MergedMesh(); }));
    engine::SkinnedMeshRenderer* merged = context->Combiner()->CombinedRenderer();
    ASSERT_EQ(context->CombinedRenderer(), merged);
    engine::Transform* headUpper = context->BonesMap().at("headUpper");

    context->ApplyExpressions(false);
    // The y scale is 1 + 0.15 * 0.5 = 1.075. The metadata spells the shape in lower case, so this
    // also shows that the name is found regardless of case.
    EXPECT_NEAR(headUpper->LocalScale().y, 1.075f, 1e-4f) << "faceLong at half, from the baked weights";
    // Every shape the merged mesh carries at full weight: none of them is a face deformation.
    for (int k = 0; k < merged->SharedMesh()->BlendShapeCount(); ++k) merged->SetBlendShapeWeight(k, 100.0f);
    context->ApplyExpressions(false);
    EXPECT_NEAR(headUpper->LocalScale().y, 1.075f, 1e-4f) << "no merged shape stands in for faceLong";
    EXPECT_NEAR(headUpper->LocalScale().x, 1.0f, 1e-4f);
    scene_.DestroyImmediate(avatar);
}

} // namespace
} // namespace qv
