// The rig helpers scene assets may carry: the head IK towards the partner, helper joints glued to
// mesh vertices, and the offset table.
#include "animation/actors/HeadIK.h"
#include "animation/actors/HelperJoints.h"
#include "animation/actors/OffsetInstruction.h"

#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::Vector3;

// Holds the scene the objects live in; each test builds just the joints or mesh it needs.
class RigHelpersTest : public ::testing::Test {
protected:
    engine::Transform* Child(const char* name, engine::Transform* parent, Vector3 local) {
        engine::Transform* t = &scene.CreateObject(name, parent)->GetTransform();
        t->SetLocalPosition(local);
        return t;
    }
    engine::Scene scene;
};

TEST_F(RigHelpersTest, HeadIKTurnsTheNeckChainTowardsTheTargetByTheTransition) {
    engine::Object* me = scene.CreateObject("Me");
    // Joints and the target are found by name, so these names are part of the test. The neck is at
    // 1.4 and the head joint 0.1 straight above it.
    engine::Transform* neck = Child("bound_spine_mid_2", &me->GetTransform(), {0, 1.4f, 0});
    engine::Transform* head = Child("bound_spine_mid_4", neck, {0, 0.1f, 0});
    engine::Transform* end = Child("bound_head_mid_1", head, {0, 0.1f, 0});
    Child("bound_head_mid_2", end, {0, 0.05f, 0});
    Child("neckPivot", &me->GetTransform(), {0, 1.45f, -0.3f});
    engine::Object* other = scene.CreateObject("Other");
    engine::Transform* goal = Child("face", &other->GetTransform(), {0, 1.8f, 0.3f});
    Child("lips", &other->GetTransform(), {0, 1.7f, 0.35f});

    auto* ik = scene.CreateObject("HeadIK")->AddComponent<HeadIK>();
    // The partner comes first and the actor that turns its head second; the name picks the target
    // among the partner's children.
    ik->Initialize(other, me, "face");
    ASSERT_EQ(ik->Neck(), neck);
    ASSERT_TRUE(ik->NeckAxisCorrection());
    // A negative angle marks the case where the head must stay at rest, so no angle is compared
    // for it.
    struct Case {
        float transition;
        float angle;  // between the neck's bone and the direction to the target, degrees
    } cases[] = {{0.0f, -1.0f}, {1.0f, 0.0f}};
    const Vector3 rest = head->Position();
    for (const Case& c : cases) {
        goal->SetLocalPosition({0, 1.8f, 0.3f});
        // LateUpdate turns the neck from the pose it finds, so each case starts again from the
        // upright one.
        neck->SetLocalRotation(engine::Quaternion::Identity());
        ik->SetTransition(c.transition);
        ik->LateUpdate();
        EXPECT_LT(Vector3::Distance(neck->Position(), Vector3(0, 1.4f, 0)), 1e-5f) << "the neck stays put";
        EXPECT_EQ(neck->Parent(), &me->GetTransform()) << "the joints go back to their parents";
        if (c.angle < 0.0f) {
            EXPECT_LT(Vector3::Distance(head->Position(), rest), 1e-5f);
        } else {
            // From the neck the target lies at (0, 0.4, 0.3), about 37 degrees forward of the
            // upright bone; a full transition has to close that to under half a degree.
            EXPECT_LT(Vector3::Angle(head->Position() - neck->Position(), goal->Position() - neck->Position()), 0.5f);
            // The bone keeps its length of 0.1, so the chain is turned and not stretched towards
            // the target.
            EXPECT_NEAR((head->Position() - neck->Position()).Magnitude(), 0.1f, 1e-5f);
        }
    }

    // Without the chain nothing is stored and nothing runs.
    auto* lost = scene.CreateObject("Lost")->AddComponent<HeadIK>();
    lost->Initialize(other, scene.CreateObject("Empty"), "face");
    EXPECT_FALSE(lost->Neck());
    EXPECT_FALSE(lost->NeckAxisCorrection());
    // With no neck stored this has to return without touching a joint.
    lost->LateUpdate();
}

TEST_F(RigHelpersTest, HelperJointsFollowTheirVerticesAndKeepTheirRotationWhereTheFrameFails) {
    // The renderer is given this mesh by address, so it has to outlive the frames stepped below.
    engine::Mesh mesh("Patch");
    // Vertex 0: normal +z, tangent -x (so the side is +x); vertex 1: a frame of trace -1.
    mesh.SetVertices({{0.1f, 0.2f, 0.3f}, {-0.1f, 0.0f, 0.0f}});
    mesh.SetNormals({{0, 0, 1}, {0, 0, -1}});
    mesh.SetTangents({{-1, 0, 0, 1}, {-1, 0, 0, 1}});
    engine::Object* body = scene.CreateObject("Body");
    // Moved off the origin so that vertex positions must be taken through the body's transform:
    // 0.1 + 1 = 1.1 for the first and -0.1 + 1 = 0.9 for the second.
    body->GetTransform().SetPosition({1, 0, 0});
    body->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(&mesh);
    engine::Object* a = scene.CreateObject("A");
    engine::Object* b = scene.CreateObject("B");
    const engine::Quaternion kept = engine::Quaternion::Euler(10, 20, 30);
    b->GetTransform().SetRotation(kept);
    auto* helpers = body->AddComponent<HelperJoints>();
    // The entry without a joint and the one with vertex 99, on a mesh of two, must be passed over
    // without stopping the valid entries around them.
    helpers->AppendJoints({{a, 0}, {nullptr, 0}, {b, 1}, {scene.CreateObject("C"), 99}});

    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    stepper.Step(1);
    EXPECT_TRUE(helpers->EnableHelpers);
    EXPECT_LT(Vector3::Distance(a->GetTransform().Position(), {1.1f, 0.2f, 0.3f}), 1e-5f);
    EXPECT_LT(engine::Quaternion::Angle(a->GetTransform().Rotation(), engine::Quaternion::Identity()), 0.1f);
    EXPECT_LT(Vector3::Distance(b->GetTransform().Position(), {0.9f, 0.0f, 0.0f}), 1e-5f);
    // The position still follows the vertex; only the rotation is left alone when the frame cannot
    // be turned into one.
    EXPECT_LT(engine::Quaternion::Angle(b->GetTransform().Rotation(), kept), 0.01f);

    // Without a skinned mesh on its object it stays off.
    auto* idle = scene.CreateObject("NoMesh")->AddComponent<HelperJoints>();
    idle->AppendJoints({{a, 0}});
    stepper.Step(1);
    EXPECT_FALSE(idle->EnableHelpers);
}

TEST_F(RigHelpersTest, OffsetTableGivesItsFirstEntry) {
    auto* table = scene.CreateObject("Offsets")->AddComponent<OffsetInstruction>();
    // An empty table gives null, so callers have to check before using the result.
    EXPECT_EQ(table->GetOffsetInstruction(), nullptr);
    // The two entries differ in type and axis, so the axis read back shows that position in the
    // table decides.
    table->database.push_back({AnimationType::Interaction, nullptr, nullptr, nullptr, NegateAxis::x});
    table->database.push_back({AnimationType::Dialogue, nullptr, nullptr, nullptr, NegateAxis::z});
    ASSERT_TRUE(table->GetOffsetInstruction());
    EXPECT_EQ(table->GetOffsetInstruction()->negateAxis, NegateAxis::x);
}

} // namespace
} // namespace qv
