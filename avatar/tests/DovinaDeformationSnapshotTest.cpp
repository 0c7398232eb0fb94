// The deformation snapshot on a live avatar of the synthetic body: while it lives the avatar
// stands at the origin in the base pose (or in its current animation state) with its
// modifications applied; once disposed every bone, the root, the animation component and the
// modifier bookkeeping are as they were, value by value.
#include "AvatarKitFixture.h"
#include "avatar/loaders/DovinaActorContext.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaDeformationSnapshot.h"
#include "avatar/body/DovinaHumanPose.h"
#include "avatar/context/DovinaModifierContext.h"
#include "avatar/periphery/DovinaStickerContextAdapter.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Mathf.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <cctype>
#include <cmath>

namespace qv {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Values relative to the parent, copied out of a transform so that a later move of the bone leaves
// them alone.
struct LocalPose {
    Vector3 position, scale;
    Quaternion rotation;
};

bool Same(const LocalPose& a, const LocalPose& b) {
    // No tolerance, on purpose: a restore has to write back the stored values, not recompute them.
    // Even a rotation that returns as its negated quaternion, which turns the same way, counts as
    // different.
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z && a.scale.x == b.scale.x &&
           a.scale.y == b.scale.y && a.scale.z == b.scale.z && a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y &&
           a.rotation.z == b.rotation.z && a.rotation.w == b.rotation.w;
}

// The order follows the struct: position, scale, rotation. Position and scale share a type, so
// swapping them would still compile.
LocalPose Read(const engine::Transform& t) { return {t.LocalPosition(), t.LocalScale(), t.LocalRotation()}; }

// The path of a transform below root, as clip curves name it.
std::string PathBelow(const engine::Transform& root, const engine::Transform& t) {
    std::string path;
    // Climbs from the transform and puts each parent's name in front, so "neck" becomes
    // "spine/neck" and so on until root, whose own name is left out. For root itself the path is
    // empty; if root is no ancestor, the climb ends at the topmost transform.
    for (const engine::Transform* at = &t; at && at != &root; at = at->Parent()) path = path.empty() ? at->Name() : at->Name() + "/" + path;
    return path;
}

// The usual course of a test is PoseAFrame(), Capture(), take a snapshot, let it go, then
// ExpectBack() with the captured state. PoseAFrame() has to come first because Capture() reads
// through proxy_, which is null until then.
class DovinaDeformationSnapshotTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
        ReadyInitializer();
        context_ = LiveAvatar(DovinaMetadata::CreateDefault(), true);
        // A fatal failure in SetUp keeps the test body from running, so the tests use these
        // members without checking them again.
        ASSERT_NE(context_, nullptr);
        modifier_ = dynamic_cast<DovinaModifierContext*>(context_->ModifierContext());
        ASSERT_NE(modifier_, nullptr);
        animator_ = context_->Animator();
        ASSERT_NE(animator_, nullptr);
        ASSERT_NE(animator_->GetAvatar(), nullptr);
        // A copy of the list, so every capture reads the same bones in the same order and can be
        // compared index by index.
        bones_ = context_->Renderer()->Bones();
        ASSERT_FALSE(bones_.empty());
    }
    // The state of a frame: the avatar placed and turned, a few bones posed, the spine scaled by a
    // stored modification, the animation culled.
    void PoseAFrame() {
        engine::Transform& root = context_->GetTransform();
        // Position, turn and scale all differ from origin, identity and one, so a snapshot that
        // left any of them alone would be noticed.
        root.SetLocalPosition({1.5f, 0.25f, -2.0f});
        root.SetLocalEulerAngles({0, 35, 0});
        root.SetLocalScale({0.9f, 0.9f, 0.9f});
        const auto& map = context_->BonesMap();
        for (const char* name : {"spine", "neck", "upperArm_L", "lowerLeg_R"}) {
            // A name the map does not have is skipped here, but the spine is then fetched with
            // at(), which throws if it is missing.
            if (auto it = map.find(name); it != map.end()) it->second->SetLocalEulerAngles({12, -20, 7});
        }
        spine_ = map.at("spine");
        // Adds 0.01 to y, scales x by 1.2 and z by 1.1, and turns nothing. The first test looks
        // for the 0.01 and the 1.2 again.
        const DovinaExpression stretch{{0, 0.01f, 0}, {1.2f, 1.0f, 1.1f}, Quaternion::Identity()};
        proxy_ = modifier_->AttachTransform(spine_, &stretch);
        ASSERT_NE(proxy_, nullptr);
        // Comes after the bones are posed, so the stretch goes on top of the posed spine and the
        // restore values the tests look for exist.
        context_->ApplyExpressions(true);
        // Differs from the AlwaysAnimate expected during a snapshot, so both the change and the
        // way back can be seen.
        animator_->SetCullingMode(engine::AnimatorCullingMode::CullCompletely);
    }
    // Everything a snapshot may disturb: the bones and root, the animator's culling, and the
    // modifier's restore flag, synced frame and stored spine values.
    struct State {
        std::vector<LocalPose> bones;
        LocalPose root;
        engine::AnimatorCullingMode culling;
        bool hasRestore;
        std::int32_t synced;
        LocalPose proxyLast;
    };
    State Capture() const {
        // The values follow the order of the members; bones starts empty and is filled below.
        State s{{}, Read(context_->GetTransform()), animator_->CullingMode(), modifier_->HasRestoreValue(), modifier_->LastSyncedFrame(),
                {proxy_->lastPosition, proxy_->lastScale, proxy_->lastRotation}};
        for (const engine::Transform* bone : bones_) s.bones.push_back(Read(*bone));
        return s;
    }
    void ExpectBack(const State& before) const {
        const State after = Capture();
        // Ends only this helper when it fails, but that is enough to keep the loop from indexing
        // past the shorter list.
        ASSERT_EQ(after.bones.size(), before.bones.size());
        for (std::size_t i = 0; i < before.bones.size(); ++i) EXPECT_TRUE(Same(after.bones[i], before.bones[i])) << "bone " << bones_[i]->Name();
        EXPECT_TRUE(Same(after.root, before.root)) << "the avatar root";
        EXPECT_EQ(after.culling, before.culling);
        EXPECT_EQ(after.hasRestore, before.hasRestore);
        EXPECT_EQ(after.synced, before.synced);
        EXPECT_TRUE(Same(after.proxyLast, before.proxyLast)) << "the modification's restore values";
    }

    // The raw pointers only refer to parts of the live avatar and are never freed here; proxy_
    // shares ownership of the modification.
    DovinaContext* context_ = nullptr;
    DovinaModifierContext* modifier_ = nullptr;
    engine::Animator* animator_ = nullptr;
    std::vector<engine::Transform*> bones_;
    engine::Transform* spine_ = nullptr;
    std::shared_ptr<DovinaModifierContext::Proxy> proxy_;
};

TEST_F(DovinaDeformationSnapshotTest, WithoutAnimationTheBodyStandsInTheBasePoseAtTheOriginAndComesBack) {
    PoseAFrame();
    const State before = Capture();
    // Without a stored value to begin with, the later check would merely compare false with false.
    ASSERT_TRUE(before.hasRestore);

    auto snapshot = context_->SnapshotDeformation(false);
    ASSERT_NE(snapshot, nullptr);
    engine::Transform& root = context_->GetTransform();
    EXPECT_NEAR((root.Position() - Vector3::Zero()).Magnitude(), 0.0f, 1e-6f);
    // For unit quaternions the dot product is the cosine of half the angle between them, so this
    // allows about 0.16 degrees.
    EXPECT_GT(Quaternion::Dot(root.Rotation(), Quaternion::Identity()), 0.999999f);
    EXPECT_NEAR((root.LossyScale() - Vector3::One()).Magnitude(), 0.0f, 1e-6f);
    EXPECT_EQ(animator_->CullingMode(), engine::AnimatorCullingMode::AlwaysAnimate);

    // Every human bone the rig maps takes the base model's pose.
    const auto& base = DovinaInitializer::BaseModelPose();
    ASSERT_TRUE(base);
    const DovinaHumanPose now = DovinaHumanPose::GetHumanPose(*animator_->GetAvatar(), root);
    int compared = 0;
    for (int b = 0; b < engine::HumanTrait::BoneCount; ++b) {
        // Bones the base model does not map have no rotation to compare with.
        if (!base->mapped[static_cast<std::size_t>(b)]) continue;
        ++compared;
        // A quaternion and its negative are the same rotation, hence the absolute value. The limit
        // is about half a degree, and the spine's stretch adds no turn of its own to it.
        EXPECT_GT(std::abs(Quaternion::Dot(now.boneRotations[static_cast<std::size_t>(b)], base->boneRotations[static_cast<std::size_t>(b)])), 0.99999f)
            << engine::HumanTrait::BoneName(static_cast<engine::HumanBodyBones>(b));
    }
    // Keeps the test from passing on a loop that skipped nearly everything.
    EXPECT_GT(compared, 10);
    // The modification applies on top of that pose, with storing.
    EXPECT_NEAR(spine_->LocalScale().x, proxy_->lastScale.x * 1.2f, 1e-5f);
    EXPECT_NEAR(spine_->LocalPosition().y, proxy_->lastPosition.y + 0.01f, 1e-6f);
    EXPECT_TRUE(modifier_->HasRestoreValue());
    EXPECT_EQ(modifier_->LastSyncedFrame(), static_cast<std::int32_t>(engine::Time::FrameCount()));

    snapshot->Dispose();
    ExpectBack(before);
    // Destroying a snapshot that is already disposed must change nothing, so the state is checked
    // a second time.
    snapshot.reset();
    ExpectBack(before);
}

TEST_F(DovinaDeformationSnapshotTest, WithAnimationTheCurrentStateIsEvaluatedAndTheAnimatorIsLeftAsItWas) {
    engine::Transform* neck = context_->BonesMap().at("neck");
    const std::string path = PathBelow(animator_->GetTransform(), *neck);
    // A clip that turns the neck by 40 degrees about x over its second.
    const float s = std::sin(engine::Mathf::Deg2Rad * 20.0f), c = std::cos(engine::Mathf::Deg2Rad * 20.0f);
    // A turn by 40 degrees about x has x = sin 20 = 0.342 and w = cos 20 = 0.940, the end keys of
    // the two curves. The raw string is closed and reopened around the path and each number to
    // splice them in.
    const std::string json = R"({"name": "nod", "parameters": [{"name": "speed", "type": "float", "default": 1}],
        "clips": [{"name": "nodclip", "curves": [
            {"path": ")" + path + R"(", "property": "localRotation.x", "interpolation": "linear", "keys": [[0, 0], [1, )" + std::to_string(s) + R"(]]},
            {"path": ")" + path + R"(", "property": "localRotation.w", "interpolation": "linear", "keys": [[0, 1], [1, )" + std::to_string(c) + R"(]]}]}],
        "layers": [{"name": "Base", "defaultState": "Nod", "states": [{"name": "Idle"}, {"name": "Nod", "clip": "nodclip"}]}]})";
    auto controller = engine::AnimatorController::FromJson(engine::Json::parse(json));
    ASSERT_TRUE(controller);
    // The clip then moves on only through the explicit Update below, which takes it to the middle
    // of its one second.
    animator_->SetUpdateMode(engine::AnimatorUpdateMode::Manual);
    animator_->SetController(controller);
    animator_->SetFloat("speed", 0.75f);
    animator_->Play("Nod", 0, 0.0f);
    animator_->Update(0.5f);
    const Quaternion animated = neck->LocalRotation();
    // Halfway, x is 0.171 and w 0.970, a turn of about 20 degrees, whose dot product with identity
    // is near 0.985.
    ASSERT_LT(std::abs(Quaternion::Dot(animated, Quaternion::Identity())), 0.9999f) << "the clip turns the neck";

    PoseAFrame();  // the frame's own pose on top: the neck turned otherwise
    const State before = Capture();
    // Read before the snapshot, as evaluating the state inside it must not move the clip's time.
    const auto info = animator_->GetCurrentAnimatorStateInfo(0);

    {
        // Nothing calls Dispose here: leaving the block destroys the snapshot, and that alone has
        // to restore the avatar.
        auto snapshot = context_->SnapshotDeformation(true);
        ASSERT_NE(snapshot, nullptr);
        // The frame's pose had overwritten the neck, so it can only match the animated rotation if
        // the state was evaluated again.
        EXPECT_GT(std::abs(Quaternion::Dot(neck->LocalRotation(), animated)), 0.99999f) << "the animation state, evaluated at once";
        EXPECT_EQ(animator_->CullingMode(), engine::AnimatorCullingMode::AlwaysAnimate);
        EXPECT_EQ(snapshot->GetTransform(engine::HumanBodyBones::Head), animator_->GetBoneTransform(engine::HumanBodyBones::Head));
    }
    ExpectBack(before);
    // Compares addresses: the same controller object must still be in place, not an equal one.
    EXPECT_EQ(animator_->Controller(), controller.get());
    EXPECT_EQ(animator_->GetFloat("speed"), 0.75f);
    const auto after = animator_->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(after.IsName("Nod"));
    // Exact again, so even a tiny step of the animation would show.
    EXPECT_EQ(after.normalizedTime, info.normalizedTime);
}

TEST_F(DovinaDeformationSnapshotTest, SingleVerticesAreSkinnedByTheBodysBonesAndBonesAreFoundByRigOrName) {
    PoseAFrame();
    // Stays alive through the whole test, so the baked mesh and the single vertices are taken from
    // the same pose.
    auto snapshot = context_->SnapshotDeformation(false);
    ASSERT_NE(snapshot, nullptr);
    engine::SkinnedMeshRenderer* body = context_->Renderer();
    const engine::Mesh* mesh = body->SharedMesh();
    // Any deformation shapes of the body to 0, so its baked mesh is the bones' work alone.
    for (int k = 0; k < mesh->BlendShapeCount(); ++k) body->SetBlendShapeWeight(k, 0.0f);
    engine::Mesh baked;
    body->BakeMesh(baked);
    // The baked vertices are local to the renderer while GetVertex answers in world space, so they
    // are converted before being compared.
    const engine::Matrix4x4 toWorld = body->GetTransform().LocalToWorldMatrix();
    double worst = 0;
    // Every seventh vertex is enough of a sample: 0, 7, 14 and so on.
    for (std::int32_t i = 0; i < mesh->VertexCount(); i += 7) {
        const auto v = snapshot->GetVertex(i);
        ASSERT_TRUE(v) << i;
        worst = std::max(worst, static_cast<double>((*v - toWorld.MultiplyPoint3x4(baked.Vertices()[static_cast<std::size_t>(i)])).Magnitude()));
    }
    EXPECT_LT(worst, 1e-4);
    EXPECT_FALSE(snapshot->GetVertex(-1));
    // Valid indexes end at the count minus one, so the count itself must already give nothing.
    EXPECT_FALSE(snapshot->GetVertex(mesh->VertexCount()));
    // The synthetic body is smaller than the measured feet's vertex indexes.
    EXPECT_FALSE(snapshot->GetVertex(DovinaDeformationSnapshot::HumanVertex::LeftFoot));
    // The answer is empty, not a height of zero.
    EXPECT_FALSE(snapshot->GetHeight());

    EXPECT_NE(snapshot->GetTransform(engine::HumanBodyBones::Hips), nullptr);
    // A human bone the rig does not map is found in the bone map by its human name, any case.
    engine::LogCapture log;
    for (int b = 0; b < engine::HumanTrait::BoneCount; ++b) {
        const auto bone = static_cast<engine::HumanBodyBones>(b);
        // Bones the rig does map would not take the fallback through names, so they are left out.
        if (animator_->GetBoneTransform(bone) != nullptr) continue;
        std::string lower(engine::HumanTrait::BoneName(bone));
        // Going through unsigned char matters because tolower is undefined for negative values.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto it = context_->BonesMap().find(lower);
        // Cleared for each bone, so a message about an earlier one cannot satisfy the checks.
        log.Clear();
        engine::Transform* found = snapshot->GetTransform(bone);
        // Expected in both cases, even when the bone map then supplies the bone.
        EXPECT_TRUE(log.Contains("[" + std::string(engine::HumanTrait::BoneName(bone)) + "] is not in the animation rig"));
        if (it != context_->BonesMap().end()) {
            EXPECT_EQ(found, it->second) << lower;
        } else {
            EXPECT_EQ(found, nullptr);
            EXPECT_TRUE(log.Contains("is in neither the animation rig nor the avatar's bone map"));
        }
    }
}

TEST_F(DovinaDeformationSnapshotTest, NoSnapshotBeforeInitialisationAndTheActorsSnapshotIsTheContexts) {
    engine::Object* fresh = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
    // Added but never initialised, so the request must give null.
    auto* uninitialised = fresh->AddComponent<DovinaContext>();
    EXPECT_EQ(uninitialised->SnapshotDeformation(true), nullptr);

    PoseAFrame();
    const State before = Capture();
    auto* actor = context_->GetObject().AddComponent<DovinaActorContext>();
    // The actor has to know its context before it can begin a snapshot. Between Begin and End the
    // same signs are checked as for a snapshot taken directly.
    actor->Bind(*context_);
    actor->BeginDeformationSnapshot(false);
    EXPECT_NEAR(context_->GetTransform().Position().Magnitude(), 0.0f, 1e-6f);
    EXPECT_EQ(animator_->CullingMode(), engine::AnimatorCullingMode::AlwaysAnimate);
    actor->EndDeformationSnapshot();
    ExpectBack(before);
}

TEST_F(DovinaDeformationSnapshotTest, TheStickerAdapterReadsTheHeadInASnapshotWithoutAnimation) {
    PoseAFrame();
    const State before = Capture();
    engine::Transform* head = animator_->GetBoneTransform(engine::HumanBodyBones::Head);
    ASSERT_NE(head, nullptr);
    // A copy of the world position, taken while the avatar still stands away from the origin.
    const Vector3 placed = head->Position();
    Vector3 want;
    {
        auto snapshot = context_->SnapshotDeformation(false);
        // Copied out by value, because the head moves back when the block ends and the snapshot
        // goes.
        want = snapshot->GetTransform(engine::HumanBodyBones::Head)->Position();
    }
    ExpectBack(before);

    auto* adapter = context_->GetObject().AddComponent<DovinaStickerContextAdapter>();
    // The adapter opens and closes a snapshot of its own within this call. The one above is
    // already gone, so the two never overlap.
    const std::optional<Vector3> read = adapter->SnapshotHeadPosition();
    ASSERT_TRUE(read);
    EXPECT_NEAR((*read - want).Magnitude(), 0.0f, 1e-6f);
    // The root was placed 2.5 units from the origin horizontally, so a head read in place would be
    // far from this one.
    EXPECT_GT((*read - placed).Magnitude(), 0.5f) << "measured at the origin, not where the avatar stands";
    ExpectBack(before);
}

} // namespace
} // namespace qv
