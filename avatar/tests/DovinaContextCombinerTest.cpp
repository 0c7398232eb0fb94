// The combiner: a body and two worn items become one mesh and one renderer that draws the same
// picture as the parts; bones are shared where their bind poses agree; the body's facial shapes
// are carried over and the rest stay baked; the context is put back after the merge.
#include "avatar/periphery/DovinaContextCombiner.h"
#include "avatar/tests/AvatarPicture.h"
#include "avatar/tests/SyntheticAvatarRig.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

using engine::Vector3;
using test::AvatarPicture;

// Runs the combiner on a synthetic rig and holds the result against the source renderers through
// vertex counts, triangle indexes, bone lists and drawn pixels. SetUp builds and poses the rig
// before a test starts, so a merge has a pose to leave and to come back to. Execute fills the
// merged mesh, the combined renderer and the context's caches, Restore shows the parts again, and
// Dispose gives the mesh up; the first test goes through all three. The picture test needs an
// OpenGL device and is skipped without one.
class DovinaContextCombinerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig_.Build(scene_, {0.9f, 0.35f, 0.25f, 1.0f});
        band_ = rig_.AddWaistBand(scene_, {0.2f, 0.8f, 0.3f, 1.0f});
        hat_ = rig_.AddHat(scene_, {0.2f, 0.3f, 0.9f, 1.0f});
        // These names split the body's shapes: the two listed stay shapes of the merged mesh,
        // expected at indexes 0 and 1, while one outside the list, such as dovina.hipsWide, goes
        // into the vertices.
        rig_.context->facial = {"dovina.jawOpen", "dovina.eyeBlinkLeft"};
        // A pose away from the reference one, so that skinning shows.
        rig_.Bone("spine")->SetLocalEulerAngles({0, 0, 12});
        rig_.Bone("neck")->SetLocalEulerAngles({10, 0, -8});
        rig_.Bone("head")->SetLocalScale({1.1f, 1.1f, 1.1f});
    }
    engine::Scene scene_;
    test::SyntheticAvatarRig rig_;
    engine::SkinnedMeshRenderer* band_ = nullptr;
    engine::SkinnedMeshRenderer* hat_ = nullptr;
};

TEST_F(DovinaContextCombinerTest, OneMeshOfEveryPartWithSharedBonesAndTheFacialShapes) {
    engine::SkinnedMeshRenderer* body = rig_.context->body.Get();
    body->SetBlendShapeWeight(body->SharedMesh()->GetBlendShapeIndex("dovina.hipsWide"), 50.0f);
    // Read before Execute, because the merge moves the bones to the reference pose and the check
    // at the end needs the value from before.
    const Vector3 spinePose = rig_.Bone("spine")->LocalEulerAngles();
    body->SetShadowCasting(engine::ShadowCastingMode::ShadowsOnly);
    body->SetSkinnedMotionVectors(false);
    body->SetMotionVectors(engine::MotionVectorGenerationMode::Camera);
    body->SetAllowOcclusionWhenDynamic(false);

    DovinaContextCombiner combiner(rig_.context);
    combiner.Execute();
    const engine::Mesh* merged = combiner.MergedMesh();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Name(), "COMBINED_MESH");
    const int bodyCount = body->SharedMesh()->VertexCount();
    EXPECT_EQ(merged->VertexCount(), bodyCount + band_->SharedMesh()->VertexCount() + hat_->SharedMesh()->VertexCount());
    const int bodySubMeshes = body->SharedMesh()->SubMeshCount();
    ASSERT_EQ(merged->SubMeshCount(), bodySubMeshes + 2) << "the parts' sub-meshes, the body's first";
    // The body comes first, so its vertex numbers stay as they are; a later part's numbers are
    // shifted by the vertices before it. With a body of 100 vertices, the band's vertex 3 would
    // become 103.
    EXPECT_EQ(merged->GetTriangles(0), body->SharedMesh()->GetTriangles(0));
    EXPECT_EQ(merged->GetTriangles(bodySubMeshes).front(), band_->SharedMesh()->GetTriangles(0).front() + static_cast<std::uint32_t>(bodyCount));

    engine::SkinnedMeshRenderer* combined = combiner.CombinedRenderer();
    ASSERT_NE(combined, nullptr);
    ASSERT_EQ(combined->SharedMaterials().size(), static_cast<std::size_t>(bodySubMeshes) + 2u);
    EXPECT_EQ(combined->SharedMaterials()[0], body->SharedMaterial());
    EXPECT_EQ(combined->SharedMaterials()[static_cast<std::size_t>(bodySubMeshes) + 1u], hat_->SharedMaterial());
    EXPECT_EQ(rig_.context->combined.Get(), combined);
    EXPECT_EQ(combined->GetTransform().Parent(), &rig_.avatar->GetTransform());
    EXPECT_EQ(combined->GetTransform().GetSiblingIndex(), 0);
    EXPECT_EQ(combined->Quality(), body->Quality());
    EXPECT_EQ(combined->ShadowCasting(), engine::ShadowCastingMode::ShadowsOnly);
    EXPECT_FALSE(combined->SkinnedMotionVectors());
    EXPECT_EQ(combined->MotionVectors(), engine::MotionVectorGenerationMode::Camera);
    EXPECT_FALSE(combined->AllowOcclusionWhenDynamic());

    // The band shares every bone; the hat's head has another bind pose and its own entry.
    const auto& bones = combiner.MergedBones();
    EXPECT_EQ(bones.size(), rig_.bones.size() + 1);
    // The set drops duplicates: the list is one longer than the rig's bones yet names no further
    // transform, so the extra entry is the head a second time. A bind pose belongs to a bone
    // index, and one index cannot carry two of them.
    EXPECT_EQ(std::set<engine::Transform*>(bones.begin(), bones.end()).size(), rig_.bones.size());
    EXPECT_EQ(bones.back(), rig_.Bone("head"));

    // Only the facial shapes are shapes of the merged mesh; the others are baked.
    ASSERT_EQ(merged->BlendShapeCount(), 2);
    EXPECT_EQ(merged->GetBlendShapeName(0), "dovina.jawOpen");
    EXPECT_EQ(merged->GetBlendShapeName(1), "dovina.eyeBlinkLeft");
    const auto& jaw = merged->BlendShapes()[0].frames.at(0);
    EXPECT_EQ(jaw.weight, 100.0f);
    ASSERT_EQ(jaw.deltaVertices.size(), static_cast<std::size_t>(merged->VertexCount()));
    const auto& source = body->SharedMesh()->BlendShapes()[static_cast<std::size_t>(body->SharedMesh()->GetBlendShapeIndex("dovina.jawOpen"))].frames[0];
    // The body's vertices keep their own deltas in the same order, and those of the band and hat
    // get zero, so a facial shape moves the face and leaves the items still.
    for (int v = 0; v < bodyCount; ++v) ASSERT_EQ(jaw.deltaVertices[static_cast<std::size_t>(v)], source.deltaVertices[static_cast<std::size_t>(v)]);
    for (std::size_t v = static_cast<std::size_t>(bodyCount); v < jaw.deltaVertices.size(); ++v) ASSERT_EQ(jaw.deltaVertices[v], Vector3::Zero());
    const int hips = body->SharedMesh()->GetBlendShapeIndex("dovina.hipsWide");
    EXPECT_EQ(rig_.context->cacheIndexes.at("dovina.jawOpen"), 0);
    EXPECT_EQ(rig_.context->cacheIndexes.at("dovina.eyeBlinkLeft"), 1);
    // One map holds two kinds of index: a merged shape has its place on the merged mesh, a baked
    // one its place on the body plus 10000. If hipsWide were shape 5 of the body, its entry would
    // be 10005.
    EXPECT_EQ(rig_.context->cacheIndexes.at("dovina.hipsWide"), hips + 10000);
    ASSERT_EQ(rig_.context->cacheWeights.size(), static_cast<std::size_t>(body->SharedMesh()->BlendShapeCount()));
    EXPECT_EQ(rig_.context->cacheWeights[static_cast<std::size_t>(hips)], 50.0f);

    // The merge ran in the reference pose and the context is back as it was.
    EXPECT_EQ(rig_.context->enabledSwitches, 2);
    EXPECT_TRUE(rig_.context->contextEnabled);
    EXPECT_NEAR((rig_.Bone("spine")->LocalEulerAngles() - spinePose).Magnitude(), 0.0f, 1e-3f);
    EXPECT_NEAR(rig_.Bone("head")->LocalScale().x, 1.1f, 1e-6f);

    // The parts are hidden, the merged renderer shown; restoring swaps them back.
    EXPECT_FALSE(body->GetObject().ActiveSelf());
    EXPECT_FALSE(hat_->GetObject().ActiveSelf());
    EXPECT_TRUE(combined->Enabled());
    combiner.Restore();
    EXPECT_TRUE(body->GetObject().ActiveSelf());
    EXPECT_TRUE(band_->GetObject().ActiveSelf());
    EXPECT_FALSE(combined->Enabled());
    EXPECT_EQ(rig_.context->bodyCacheRebuilds, 1);

    // A second merge replaces the mesh on the same renderer.
    combiner.Execute();
    EXPECT_EQ(combiner.CombinedRenderer(), combined);
    EXPECT_EQ(combined->SharedMesh(), combiner.MergedMesh());
    combiner.Dispose();
    EXPECT_EQ(combiner.MergedMesh(), nullptr);
    EXPECT_EQ(combined->SharedMesh(), nullptr);
}

TEST_F(DovinaContextCombinerTest, AFailedMergeStillPutsTheContextBack) {
    const Vector3 spinePose = rig_.Bone("spine")->LocalEulerAngles();
    // Makes the merge throw partway. The two switches counted below show that the context was
    // already off by then, so it is put back while the exception is on its way out.
    rig_.context->failExpressionCache = true;
    DovinaContextCombiner combiner(rig_.context);
    EXPECT_THROW(combiner.Execute(), std::runtime_error);
    EXPECT_TRUE(rig_.context->contextEnabled) << "enabled again";
    EXPECT_EQ(rig_.context->enabledSwitches, 2);
    EXPECT_NEAR((rig_.Bone("spine")->LocalEulerAngles() - spinePose).Magnitude(), 0.0f, 1e-3f) << "the bones as they were";
    EXPECT_NEAR(rig_.Bone("head")->LocalScale().x, 1.1f, 1e-6f);
    EXPECT_TRUE(rig_.context->body.Get()->GetObject().ActiveSelf()) << "the parts still shown";
}

TEST_F(DovinaContextCombinerTest, TheCombinedMeshDrawsThePictureOfItsParts) {
    engine::Graphics::Initialize();
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    engine::Camera* camera = AvatarPicture::FrontCamera(scene_);
    const int w = 160, h = 220;

    const auto parts = AvatarPicture::Draw(*camera, w, h);
    DovinaContextCombiner combiner(rig_.context);
    combiner.Execute();
    const auto merged = AvatarPicture::Draw(*camera, w, h);
    AvatarPicture::Keep(parts->EncodeToPNG(), "combiner-parts.png");
    AvatarPicture::Keep(merged->EncodeToPNG(), "combiner-merged.png");

    const auto figure = [](const engine::Color& c) { return c.r + c.g + c.b > 0.1f; };
    const auto blue = [](const engine::Color& c) { return c.b > 0.6f && c.r < 0.4f; };
    const auto green = [](const engine::Color& c) { return c.g > 0.6f && c.r < 0.4f; };
    // Guards the comparison: two empty pictures would differ nowhere and pass. Of 160 by 220, or
    // 35200 pixels, the figure must cover more than 1760, and the two pictures may differ in at
    // most 70.
    EXPECT_GT(AvatarPicture::Count(*parts, figure), w * h / 20) << "the avatar is in the picture";
    EXPECT_GT(AvatarPicture::Count(*parts, blue), 20) << "the hat";
    EXPECT_GT(AvatarPicture::Count(*parts, green), 100) << "the band";
    EXPECT_LE(AvatarPicture::Differing(*parts, *merged, 0.05f), w * h / 500) << "the merged mesh draws what the parts drew";

    // The same pose moved after the merge still matches: the merged renderer follows the bones.
    combiner.Restore();
    // Turned while the parts are shown, so that they can be drawn in the new pose; the Execute
    // that follows merges again before the second picture is taken.
    rig_.Bone("chest")->SetLocalEulerAngles({0, 25, 0});
    const auto partsMoved = AvatarPicture::Draw(*camera, w, h);
    combiner.Execute();
    const auto mergedMoved = AvatarPicture::Draw(*camera, w, h);
    // Without this check, a bone change that left the picture as it was would let the last
    // comparison pass for nothing.
    EXPECT_GT(AvatarPicture::Differing(*parts, *partsMoved, 0.05f), 50) << "the pose changed the picture";
    EXPECT_LE(AvatarPicture::Differing(*partsMoved, *mergedMoved, 0.05f), w * h / 500);
}

} // namespace
} // namespace qv
