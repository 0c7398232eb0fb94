/*
 * Builds a small character by hand and checks that joints placed on a head surface stay on it
 * while the face moves. The fixture's head mesh, bones and attach points feed Initialize, and the
 * returned joints carry a beard mesh. The scene loop then drives the updates, and baked meshes
 * give the positions to compare with. Further tests cover a repeated Initialize, idle input, the
 * authoring calls and the surface frame calculation.
 */
#include "characters/mesh/AttachMeshObject.h"

#include "engine/Animator.h"
#include "engine/FrameStepper.h"
#include "engine/Json.h"
#include "engine/Loop.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;
using qv::AttachMeshObject;

namespace {

// The jaw opens 40 degrees about x over 1 s and closes again, over and over.
constexpr const char* kTalk = R"({
  "name": "talk",
  "clips": [{"name": "line", "loop": true, "curves": [
    {"path": "Jaw", "property": "localRotation.x", "interpolation": "linear", "keys": [[0, 0], [0.5, 0.34202], [1, 0]]},
    {"path": "Jaw", "property": "localRotation.w", "interpolation": "linear", "keys": [[0, 1], [0.5, 0.93969], [1, 1]]}]}],
  "layers": [{"name": "Base", "defaultState": "Line", "states": [{"name": "Line", "clip": "line"}]}]
})";

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance, const char* what) {
    EXPECT_LT((a - b).Magnitude(), tolerance) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                              << b.x << ", " << b.y << ", " << b.z << ")";
}

// A character of two bones, a small head surface skinned to them with a mouth shape, and a
// beard whose two vertices sit 1 cm off the chin and the lip, along their surface normals.
class AttachMeshObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        character = scene.CreateObject("Character");
        skull = &scene.CreateObject("Skull", &character->GetTransform())->GetTransform();
        skull->SetLocalPosition({0, 1.6f, 0});
        jaw = &scene.CreateObject("Jaw", &character->GetTransform())->GetTransform();
        jaw->SetLocalPosition({0, 1.55f, 0});
        // An existing joint in other letters is reused.
        existing = &scene.CreateObject("AttachPoint_CHIN", skull)->GetTransform();

        headObject = scene.CreateObject("Head", &character->GetTransform());
        headMesh = std::make_unique<Mesh>("Head");
        headMesh->SetVertices({{0, 1.7f, 0.08f}, {0, 1.45f, 0.1f}, {0.03f, 1.52f, 0.11f}, {0.05f, 1.6f, 0.09f}});
        headMesh->SetNormals({{0, 0.2f, 1}, {0, -0.3f, 1}, {0.2f, 0, 1}, {0.3f, 0, 1}});
        headMesh->SetTangents({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0.1f, 1}, {1, 0, -0.2f, 1}});
        // Each entry is four weights, then four bone indexes. Vertex 1 hangs wholly on bone 1, the
        // jaw, and vertex 2 is shared half and half between skull and jaw.
        headMesh->SetBoneWeights({{1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}, {0.5f, 0.5f, 0, 0, 0, 1, 0, 0},
                                  {1, 0, 0, 0, 0, 0, 0, 0}});
        // Bind poses must be taken after the bones have their rest positions and in the order
        // given to SetBones, or the head would already be deformed at rest.
        headMesh->SetBindposes({skull->WorldToLocalMatrix(), jaw->WorldToLocalMatrix()});
        // Only vertex 2, the lip, moves with this shape: 2 cm down and 1 cm forward at weight 100.
        // The chin is left to the jaw alone.
        headMesh->AddBlendShapeFrame("Open", 100.0f, {{0, 0, 0}, {0, 0, 0}, {0, -0.02f, 0.01f}, {0, 0, 0}}, {}, {});
        head = headObject->AddComponent<SkinnedMeshRenderer>();
        head->SetSharedMesh(headMesh.get());
        head->SetBones({skull, jaw});

        beardObject = scene.CreateObject("Beard", &character->GetTransform());
        attach = beardObject->AddComponent<AttachMeshObject>();
        attach->attachJoints = {{"attachpoint_chin", 1, {0, 1.45f, 0.1f}}, {"AttachPoint_Lip", 2, {0.03f, 1.52f, 0.11f}}};

        animator = character->AddComponent<Animator>();
        animator->SetController(AnimatorController::FromJson(Json::parse(kTalk)));
    }

    // Skins the beard to the joints the attach object returned, as the facial-hair part does.
    void BindBeard(const std::vector<Transform*>& joints) {
        beardMesh = std::make_unique<Mesh>("Beard");
        std::vector<Vector3> vertices;
        std::vector<BoneWeight> weights;
        std::vector<Matrix4x4> bindposes;
        for (std::size_t i = 0; i < joints.size(); ++i) {
            // Vertex and bind pose are both read after the new parent is set, so they describe the
            // same pose whatever the change of parent does to it.
            joints[i]->SetParent(&character->GetTransform());
            vertices.push_back(joints[i]->Position() + joints[i]->Forward() * 0.01f);
            weights.push_back({1, 0, 0, 0, static_cast<int>(i), 0, 0, 0});
            bindposes.push_back(joints[i]->WorldToLocalMatrix());
        }
        beardMesh->SetVertices(vertices);
        beardMesh->SetBoneWeights(weights);
        beardMesh->SetBindposes(bindposes);
        beard = beardObject->AddComponent<SkinnedMeshRenderer>();
        beard->SetSharedMesh(beardMesh.get());
        beard->SetBones(joints);
    }

    Scene scene;
    Object* character = nullptr;
    Transform* skull = nullptr;
    Transform* jaw = nullptr;
    Transform* existing = nullptr;
    Object* headObject = nullptr;
    std::unique_ptr<Mesh> headMesh;
    SkinnedMeshRenderer* head = nullptr;
    Object* beardObject = nullptr;
    AttachMeshObject* attach = nullptr;
    std::unique_ptr<Mesh> beardMesh;
    SkinnedMeshRenderer* beard = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AttachMeshObjectTest, TheBeardFollowsTheHeadSurfaceFrameByFrameWhileTheFaceTalks) {
    const std::vector<Transform*> joints = attach->Initialize(head);
    ASSERT_EQ(joints.size(), 2u);
    EXPECT_EQ(joints[0], existing);  // found by name, ignoring case
    EXPECT_EQ(joints[1]->Name(), "AttachPoint_Lip");
    ExpectNear(joints[0]->Position(), {0, 1.45f, 0.1f}, 1e-5f, "chin joint at its attach point");
    BindBeard(joints);

    Loop loop(scene);
    FrameStepper stepper(loop, 1.0f / 30.0f);
    Mesh headNow, beardNow;
    float chinTravel = 0.0f;
    // 45 steps of 1/30 s cover 1.5 s, one and a half rounds of the 1 s clip, so the jump back to
    // its start is included.
    for (int frame = 0; frame < 45; ++frame) {
        // The weight climbs from 0 to 100 over 15 frames, then drops to 0 at once. It is set
        // before the step so that the joints are updated from the same shape that is baked
        // afterwards.
        head->SetBlendShapeWeight(0, 100.0f * static_cast<float>(frame % 15) / 14.0f);  // the mouth shapes of the line
        stepper.Step(1);
        head->BakeMesh(headNow);
        beard->BakeMesh(beardNow);
        const Matrix4x4 m = headObject->GetTransform().LocalToWorldMatrix();
        for (std::size_t i = 0; i < 2; ++i) {
            const auto v = static_cast<std::size_t>(attach->attachJoints[i].attachedID);
            const Vector3 surface = m.MultiplyPoint3x4(headNow.Vertices()[v]);
            const Vector4 t = headNow.Tangents()[v];
            const Vector3 tangent = m.MultiplyVector({t.x, t.y, t.z}).Normalized();
            Vector3 normal = m.MultiplyVector(headNow.Normals()[v]);
            // A skinned normal need not stand at a right angle to its tangent, so the part along
            // the tangent is taken out. For vertex 2 at rest, normal (0.2, 0, 1) and tangent (1,
            // 0, 0.1) give the direction of (-0.1, 0, 1).
            normal = (normal - tangent * Vector3::Dot(normal, tangent)).Normalized();
            ExpectNear(joints[i]->Position(), surface, 1e-4f, "joint on its vertex");
            ExpectNear(joints[i]->Forward(), normal, 1e-3f, "joint z along the surface normal");
            // The bound leaves room for both errors allowed above: 1e-4 in position plus 1e-3 in
            // direction over an arm of 0.01 make 1.1e-4.
            ExpectNear(beardObject->GetTransform().LocalToWorldMatrix().MultiplyPoint3x4(beardNow.Vertices()[i]),
                       surface + normal * 0.01f, 2e-4f, "beard vertex 1 cm off the surface");
        }
        chinTravel = std::max(chinTravel, (m.MultiplyPoint3x4(headNow.Vertices()[1]) - Vector3(0, 1.45f, 0.1f)).Magnitude());
    }
    // At rest the chin is 0.141 from the jaw's pivot, so a turn of 40 degrees carries it about
    // 0.097. Without this check a face that stood still would pass too.
    EXPECT_GT(chinTravel, 0.05f);  // the jaw really moved the chin
}

TEST_F(AttachMeshObjectTest, InitializeResetsTheTargetRotationAndRebuildsItsJoints) {
    headObject->GetTransform().SetRotation(Quaternion::Euler(0, 30, 0));
    const std::vector<Transform*> first = attach->Initialize(head);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_LT(Quaternion::Angle(headObject->GetTransform().Rotation(), Quaternion::Identity()), 1e-3f);
    EXPECT_TRUE(attach->Enabled());
    // The Ref can still be asked once the joint is gone; the raw pointer in first would dangle by
    // then and must not be followed.
    const Ref<Transform> madeLip = first[1];

    const std::vector<Transform*> second = attach->Initialize(head);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(madeLip.Get(), nullptr);  // the first call's joints are destroyed
    EXPECT_NE(second[1], nullptr);
    EXPECT_EQ(second[1]->Name(), "AttachPoint_Lip");

    attach->Destroy();
    EXPECT_TRUE(attach->Joints().empty());
    EXPECT_FALSE(attach->Enabled());
}

TEST_F(AttachMeshObjectTest, NothingToAttachLeavesItIdle) {
    EXPECT_TRUE(attach->Initialize(nullptr).empty());
    EXPECT_FALSE(attach->Enabled());
    attach->attachJoints.clear();
    EXPECT_TRUE(attach->Initialize(head).empty());
    EXPECT_FALSE(attach->Enabled());
    // An attach point without a name leaves its slot empty and is passed over.
    attach->attachJoints = {{"", 0, {}}, {"Tip", 99, {0, 1, 0}}};  // vertex 99 is outside the mesh
    // The result keeps one slot for each attach point, so an index into it still matches
    // attachJoints even when a slot is null.
    const std::vector<Transform*> joints = attach->Initialize(head);
    ASSERT_EQ(joints.size(), 2u);
    EXPECT_EQ(joints[0], nullptr);
    ASSERT_NE(joints[1], nullptr);
    Loop loop(scene);
    FrameStepper(loop).Step(2);
    ExpectNear(joints[1]->Position(), {0, 1, 0}, 1e-6f, "a joint of a missing vertex stays put");
}

TEST(AttachMeshObjectAuthoring, AVertexIndexAppendsAPointWithTheLastNameAndPosition) {
    Scene scene;
    auto* attach = scene.CreateObject("Beard")->AddComponent<AttachMeshObject>();
    attach->AddJoint("Chin");
    attach->AddPosition({1, 2, 3});
    // AddJoint and AddPosition only set what the next points will carry; AddVertID is the call
    // that appends. Two calls after one name therefore give two points that differ only in their
    // vertex.
    attach->AddVertID(12);
    attach->AddVertID(40);
    ASSERT_EQ(attach->attachJoints.size(), 2u);
    for (const auto& [point, id] : {std::pair{attach->attachJoints[0], 12}, std::pair{attach->attachJoints[1], 40}}) {
        EXPECT_EQ(point.jointName, "Chin");
        EXPECT_EQ(point.attachedID, id);
        ExpectNear(point.Position, {1, 2, 3}, 1e-6f, "authored position");
    }
}

TEST(AttachMeshObjectFrame, XPointsAgainstTheTangentAndZAlongTheNormal) {
    // The matrix moves, turns and scales, so the offset of 5 must not leak into the directions and
    // the factor 2 must be normalised away. The normal passed in has length 3, the expected one
    // starts from length 1.
    const Matrix4x4 m = Matrix4x4::TRS({5, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    const Quaternion q = AttachMeshObject::SurfaceFrame({0, 0, 3}, {1, 0, 0.5f, 1}, m);
    const Vector3 tangent = m.MultiplyVector({1, 0, 0.5f}).Normalized();
    const Vector3 normal = m.MultiplyVector({0, 0, 1}).Normalized();
    ExpectNear(q * Vector3::Right(), -tangent, 1e-4f, "x axis");
    // Before the matrix, normal (0, 0, 1) less its part along (1, 0, 0.5) points along (-0.5, 0,
    // 1). Doing this after the matrix gives the matching direction because the scale is uniform.
    const Vector3 z = (normal - tangent * Vector3::Dot(normal, tangent)).Normalized();
    ExpectNear(q * Vector3::Forward(), z, 1e-4f, "z axis");
}

} // namespace
