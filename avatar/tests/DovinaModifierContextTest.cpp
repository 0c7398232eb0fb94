#include "avatar/context/DovinaModifierContext.h"
#include "avatar/context/IDovinaModifierContextOwner.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::Quaternion;
using engine::Vector3;
using Expression = DovinaModifierContext::Expression;

struct Owner : IDovinaModifierContextOwner {
    engine::Scene scene;
    SyntheticDovinaBody body = SyntheticDovinaBody::Make();
    engine::Object* root = nullptr;
    engine::SkinnedMeshRenderer* bodyRenderer = nullptr;
    engine::SkinnedMeshRenderer* follower = nullptr;
    std::unique_ptr<engine::Mesh> followerMesh;
    std::vector<engine::Transform*> bones;
    std::unordered_map<std::string, engine::Transform*> bonesMap;
    std::vector<std::vector<std::uint32_t>> triangles;
    std::int64_t lastUpdatedFrame = 0;
    DovinaLODFlags lod = DovinaLODFlags::None;
    bool maskTexture = false;
    int maskTextureCalls = 0;

    Owner() {
        root = scene.CreateObject("avatar");
        engine::Object* bodyObject = scene.CreateObject("body", &root->GetTransform());
        for (std::size_t i = 0; i < body.boneNames.size(); ++i) {
            const int parent = body.boneParents[i];
            engine::Object* bone = scene.CreateObject(body.boneNames[i], parent < 0 ? &root->GetTransform() : bones[static_cast<std::size_t>(parent)]);
            bone->GetTransform().SetLocalPosition({0.01f * static_cast<float>(i % 7), 0.02f, 0.0f});
            bone->GetTransform().SetLocalEulerAngles({static_cast<float>(i % 5), static_cast<float>(i % 3), 0.0f});
            bones.push_back(&bone->GetTransform());
            bonesMap[body.boneNames[i]] = &bone->GetTransform();
        }
        bodyRenderer = bodyObject->AddComponent<engine::SkinnedMeshRenderer>();
        bodyRenderer->SetSharedMesh(body.mesh.get());
        bodyRenderer->SetBones(bones);
        for (int k = 0; k < body.mesh->BlendShapeCount(); ++k) bodyRenderer->SetBlendShapeWeight(k, 10.0f * static_cast<float>(k + 1));
        triangles.push_back(body.mesh->GetTriangles(0));
        // An item with two face shapes that follow the body's.
        followerMesh = std::make_unique<engine::Mesh>(*body.mesh);
        engine::Object* item = scene.CreateObject("item", &root->GetTransform());
        follower = item->AddComponent<engine::SkinnedMeshRenderer>();
        follower->SetSharedMesh(followerMesh.get());
        follower->SetBlendShapeWeight(0, bodyRenderer->GetBlendShapeWeight(1));
        follower->SetBlendShapeWeight(1, bodyRenderer->GetBlendShapeWeight(0));
    }

    engine::SkinnedMeshRenderer* ModifierBodyRenderer() override { return bodyRenderer; }
    engine::Transform* ModifierRootTransform() override { return &root->GetTransform(); }
    const std::unordered_map<std::string, engine::Transform*>& ModifierBonesMap() override { return bonesMap; }
    std::int64_t LastUpdatedFrame() const override { return lastUpdatedFrame; }
    DovinaLODFlags ModifierLODFlags() const override { return lod; }
    std::vector<IDovinaDeformable*> ModifierDeformables() override { return {}; }
    const std::unordered_map<std::string, int>& BaseBlendShapeIndexes() override { return indexes; }
    std::unordered_map<std::string, int> indexes;
    bool UsesBodyMaskTexture() const override { return maskTexture; }
    void UpdateBodyMaskTexture(const std::vector<bool>&, const std::vector<std::vector<std::uint32_t>>&, const std::vector<engine::Vector2>&) override {
        ++maskTextureCalls;
    }
    const std::vector<std::vector<std::uint32_t>>& OriginalTriangles() const override { return triangles; }

    struct Pose {
        std::vector<Vector3> positions, scales;
        std::vector<Quaternion> rotations;
        std::vector<float> bodyWeights, itemWeights;
    };
    Pose Read() const {
        Pose p;
        for (const engine::Transform* t : bones) {
            p.positions.push_back(t->LocalPosition());
            p.scales.push_back(t->LocalScale());
            p.rotations.push_back(t->LocalRotation());
        }
        p.positions.push_back(root->GetTransform().LocalPosition());
        for (int k = 0; k < body.mesh->BlendShapeCount(); ++k) {
            p.bodyWeights.push_back(bodyRenderer->GetBlendShapeWeight(k));
            p.itemWeights.push_back(follower->GetBlendShapeWeight(k));
        }
        return p;
    }
};

// Value by value, exactly: a restore puts back the very floats it found.
void ExpectSame(const Owner::Pose& a, const Owner::Pose& b) {
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        EXPECT_TRUE(a.positions[i].x == b.positions[i].x && a.positions[i].y == b.positions[i].y && a.positions[i].z == b.positions[i].z) << "position " << i;
    }
    for (std::size_t i = 0; i < a.scales.size(); ++i) {
        EXPECT_TRUE(a.scales[i].x == b.scales[i].x && a.scales[i].y == b.scales[i].y && a.scales[i].z == b.scales[i].z) << "scale " << i;
        EXPECT_TRUE(a.rotations[i].x == b.rotations[i].x && a.rotations[i].y == b.rotations[i].y && a.rotations[i].z == b.rotations[i].z &&
                    a.rotations[i].w == b.rotations[i].w)
            << "rotation " << i;
    }
    EXPECT_EQ(a.bodyWeights, b.bodyWeights);
    EXPECT_EQ(a.itemWeights, b.itemWeights);
}

void AttachSome(DovinaModifierContext& context, Owner& owner) {
    const Expression scale{{0, 0, 0}, {1.2f, 1.0f, 1.3f}, Quaternion::Identity()};
    const Expression turn{{0.01f, 0.02f, 0}, {1, 1, 1}, Quaternion::Euler(5, 10, 0)};
    const Expression drop{{0, -0.01f, 0}, {1, 1, 1}, Quaternion::Identity()};
    const Expression lift{{0, 0.5f, 0}, {1, 1, 1}, Quaternion::Identity()};
    context.AttachTransform(owner.bonesMap["spine_scale"], &scale);
    context.AttachTransform(owner.bonesMap["head"], &turn);
    context.AttachTransform(owner.bonesMap["jaw"], &drop);
    context.AttachTransform(&owner.root->GetTransform(), &lift);
    context.AttachBlendShape(owner.follower, 0, 1);
    context.AttachBlendShape(owner.follower, 1, 0);
}

TEST(DovinaModifierContext, StoreAndRestoreLeaveEveryBoneAndBlendShapeWeightAsItWas) {
    Owner owner;
    DovinaModifierContext context(owner);
    owner.lastUpdatedFrame = engine::Time::FrameCount();
    const Owner::Pose before = owner.Read();
    {
        auto scope = context.Begin(false);
        AttachSome(context, owner);
        context.Execute(true);
    }
    const Owner::Pose modified = owner.Read();
    EXPECT_NE(modified.positions.back().y, before.positions.back().y) << "the pass changed the pose";
    context.Restore();
    ExpectSame(owner.Read(), before);

    // Applied again on the pose a frame left, then a snapshot-like store that clears, a second
    // storing pass on another pose, and the store's disposal: the first restore values come back.
    context.Execute(true);
    {
        DovinaDisposableScope store = context.Store(true);
        EXPECT_FALSE(context.HasRestoreValue());
        context.Restore();  // nothing to restore while cleared
        ExpectSame(owner.Read(), modified);
        owner.bonesMap["head"]->SetLocalEulerAngles({30, 0, 0});
        context.Execute(true);
    }
    EXPECT_TRUE(context.HasRestoreValue());
    context.Restore();
    ExpectSame(owner.Read(), before);
}

TEST(DovinaModifierContext, AStoreOrPassKeptPastItsModifierContextChangesNothingWhenClosed) {
    Owner owner;
    owner.lastUpdatedFrame = engine::Time::FrameCount();
    DovinaDisposableScope pass, store;
    {
        DovinaModifierContext context(owner);
        pass = context.Begin(true);
        AttachSome(context, owner);
        context.Execute(true);
        store = context.Store(true);
    }
    const Owner::Pose before = owner.Read();
    const auto triangles = owner.body.mesh->GetTriangles(0);
    store.Dispose();
    pass.Dispose();
    ExpectSame(owner.Read(), before);
    EXPECT_EQ(owner.body.mesh->GetTriangles(0), triangles) << "no mask applied by a pass whose context is gone";
}

TEST(DovinaModifierContext, ExpressionsAddOffsetsMultiplyScalesAndApplyOncePerFrame) {
    Owner owner;
    DovinaModifierContext context(owner);
    owner.lastUpdatedFrame = engine::Time::FrameCount();
    engine::Transform* bone = owner.bonesMap["chest"];
    const Vector3 p0 = bone->LocalPosition();
    auto scope = context.Begin(false);
    const Expression a{{0.1f, 0, 0}, {2, 2, 2}, Quaternion::Identity()}, b{{0.2f, 0, 0}, {3, 3, 3}, Quaternion::Identity()};
    EXPECT_EQ(context.AttachTransform(bone, &a), context.AttachTransform(bone, &b));
    // Too close to nothing to count.
    const Expression tiny{{0, 0, 0}, {1, 1, 1}, Quaternion(0.0001f, 0, 0, 1)};
    EXPECT_EQ(context.AttachTransform(owner.bonesMap["neck"], &tiny), nullptr);
    EXPECT_EQ(context.AttachTransform(nullptr, &a), nullptr);
    EXPECT_EQ(context.AttachTransform(bone, nullptr), nullptr);
    context.Execute(true);
    context.Execute(true);  // the same frame: restored first, applied once
    EXPECT_NEAR(bone->LocalPosition().x - p0.x, 0.3f, 1e-6f);
    EXPECT_NEAR(bone->LocalScale().x, 6.0f, 1e-6f);
    EXPECT_EQ(context.ProxyCount(), 1u);

    // Without face shapes by the level of detail, followers still follow.
    owner.lod = DovinaLODFlags::DisableBlendShapes;
    context.AttachBlendShape(owner.follower, 0, 2);
    context.AttachBlendShape(owner.follower, 0, 999);
    context.Execute(false);
    EXPECT_EQ(owner.follower->GetBlendShapeWeight(0), owner.bodyRenderer->GetBlendShapeWeight(2));

    context.Clear();
    const Vector3 p1 = bone->LocalPosition();
    context.Restore();
    EXPECT_EQ(bone->LocalPosition().x, p1.x) << "nothing to restore after Clear";
}

TEST(DovinaModifierContext, TheBodyMaskHidesOnlyTrianglesWithThreeMaskedCorners) {
    Owner owner;
    DovinaModifierContext context(owner);
    const auto original = owner.triangles[0];
    const std::int32_t a = static_cast<std::int32_t>(original[0]), b = static_cast<std::int32_t>(original[1]),
                       c = static_cast<std::int32_t>(original[2]);
    {
        auto scope = context.Begin(true);
        ASSERT_TRUE(context.NeedBodyMask());
        context.AddBodyMask({a, b});
        EXPECT_THROW(context.AddBodyMask({-1}), std::out_of_range);
        EXPECT_THROW(context.AddBodyMask({owner.body.mesh->VertexCount()}), std::out_of_range);
    }
    EXPECT_EQ(owner.body.mesh->GetTriangles(0).size(), original.size()) << "two masked corners stay";
    {
        auto scope = context.Begin(true);
        context.AddBodyMask({a, b, c});
    }
    EXPECT_EQ(owner.body.mesh->GetTriangles(0).size(), original.size() - 3);
    EXPECT_FALSE(context.NeedBodyMask());
    owner.maskTexture = true;
    {
        auto scope = context.Begin(true);
        context.AddBodyMask({a, b, c});
    }
    EXPECT_EQ(owner.maskTextureCalls, 1);
}

TEST(DovinaModifierContext, NamedExpressionsAreReadFromUnderscoreChildren) {
    Owner owner;
    engine::Transform* rootBone = owner.bonesMap["body"];
    engine::Object* holder = owner.scene.CreateObject("expressions", rootBone);
    engine::Object* head = owner.scene.CreateObject("_head", &holder->GetTransform());
    head->GetTransform().SetLocalPosition({0, 0.1f, 0});
    owner.scene.CreateObject("_root", &holder->GetTransform());
    owner.scene.CreateObject("_nobone", &holder->GetTransform());
    owner.scene.CreateObject("skipped", &holder->GetTransform());
    const auto list = DovinaModifierContext::GetModifierTransforms(rootBone, "expressions");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "head");
    const auto resolved = DovinaModifierContext::GetExpressions(list, owner);
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0].second, owner.bonesMap["head"]);
    EXPECT_EQ(resolved[1].second, &owner.root->GetTransform());
    const auto items = DovinaModifierContext::GetDeformationItems(list);
    EXPECT_EQ(items[1].name, "@");
    EXPECT_FLOAT_EQ(items[0].positionY, 0.1f);
    EXPECT_TRUE(DovinaModifierContext::GetModifierTransforms(rootBone, "deformations").empty());
}

} // namespace
} // namespace qv
