// A shipped male character's beard while the face speaks: its attach joints sit on the head's
// vertices and every beard vertex keeps its place on its joint, frame by frame.
#include "characters/object/tests/ShippedCharacterFixture.h"

#include "characters/mesh/AttachMeshObject.h"
#include "characters/object/CreatorMeshComponent.h"
#include "engine/Animator.h"
#include "engine/Json.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"

namespace qv {
namespace {

using test::ShippedCharacterFixture;

constexpr const char* kJaw = "Mid_Head_Jnt_03";

// Climbs from t to top and puts each name in front, leaving top itself out: a jaw under a head
// under top gives "head/jaw". The animator finds the joints of its curves by such paths, relative
// to its own object. If top is not above t, the path goes all the way up to the root.
std::string PathBelow(engine::Transform* t, engine::Transform* top) {
    std::string path;
    for (; t && t != top; t = t->Parent()) path = path.empty() ? t->Name() : t->Name() + "/" + path;
    return path;
}

// A line of dialogue on the jaw: it opens and closes four times a second, by up to 18 degrees,
// about its own z axis (across the face), while the head nods.
engine::Json DialogueController(const std::string& jawPath, const engine::Quaternion& rest) {
    engine::Json curves = engine::Json::array();
    const char* axes[] = {"x", "y", "z", "w"};
    engine::Json keys[4] = {engine::Json::array(), engine::Json::array(), engine::Json::array(), engine::Json::array()};
    // 21 keys, 0.05 s apart, cover one second. One opening takes 0.25 s, or five keys: about 0,
    // 6.2, 16.3, 16.3, 6.2 and back to 0 degrees. The first and last keys are both closed, so the
    // loop has no jump.
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) * 0.05f;
        const float open = 18.0f * (0.5f - 0.5f * std::cos(t * 4.0f * 2.0f * 3.14159265f));
        // The curves replace the joint's local rotation, so the rest rotation has to be part of
        // each key. With the opening on the right-hand side, the turn is about the jaw's own axis
        // and not its parent's.
        const engine::Quaternion q = rest * engine::Quaternion::Euler(0, 0, open);
        const float values[] = {q.x, q.y, q.z, q.w};
        for (int a = 0; a < 4; ++a) keys[a].push_back({t, values[a]});
    }
    // One curve for each quaternion component, all with the same key times, so that the four
    // values of a key belong to one rotation.
    for (int a = 0; a < 4; ++a) {
        curves.push_back({{"path", jawPath}, {"property", std::string("localRotation.") + axes[a]}, {"interpolation", "linear"}, {"keys", keys[a]}});
    }
    return {{"name", "dialogue"},
            {"clips", {{{"name", "line"}, {"loop", true}, {"curves", curves}}}},
            {"layers", {{{"name", "Base"}, {"defaultState", "Line"}, {"states", {{{"name", "Line"}, {"clip", "line"}}}}}}}};
}

TEST_F(ShippedCharacterFixture, TheBeardStaysOnTheHeadWhileTheFaceSpeaks) {
    auto c = Make("male");
    auto* head = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Head);
    auto* beard = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Facialhair);
    ASSERT_TRUE(head && beard);
    auto* attach = beard->CharacterItem()->GetComponent<AttachMeshObject>();
    ASSERT_TRUE(attach);
    ASSERT_TRUE(attach->Enabled());
    ASSERT_GE(attach->attachJoints.size(), 8u);
    const std::vector<engine::Transform*> joints = attach->Joints();
    engine::Object* avatar = c->AvatarObject();
    for (engine::Transform* joint : joints) {
        ASSERT_TRUE(joint);
        EXPECT_EQ(joint->Parent(), &avatar->GetTransform()) << "hung from the skeleton's object";
    }
    EXPECT_TRUE(beard->HasBindChanged);
    EXPECT_EQ(c->GetBindPoses().count(attach->attachJoints[0].jointName), 1u) << "the baker gets the attach joints' bind poses";

    // The rest rotation and the path are read before the animator has a controller, while the jaw
    // still stands in its rest pose.
    engine::Transform* jaw = c->Bones()[kJaw].Get();
    ASSERT_TRUE(jaw);
    auto* animator = avatar->AddComponent<engine::Animator>();
    animator->SetController(engine::AnimatorController::FromJson(DialogueController(PathBelow(jaw, &avatar->GetTransform()), jaw->LocalRotation())));

    engine::SkinnedMeshRenderer* headRenderer = head->SkinnedMesh();
    engine::SkinnedMeshRenderer* beardRenderer = beard->SkinnedMesh();
    const std::vector<engine::Transform*> beardBones = beardRenderer->Bones();
    const auto& beardWeights = beardRenderer->SharedMesh()->BoneWeights();
    // Both meshes are baked anew in each frame, so they hold the skinned shape of that frame.
    engine::Mesh headNow, beardNow;
    std::vector<engine::Vector3> onJoint;  // each beard vertex in its joint's frame, at the first frame
    float chinTravel = 0.0f;
    const engine::Vector3 chinAtRest = attach->attachJoints[0].Position;
    float worst = 0.0f, worstBeard = 0.0f;
    for (int frame = 0; frame < 40; ++frame) {
        // Moved before the frame runs, so that joints and skin have to follow the walk and the jaw
        // within the same frame. Anything lagging one frame behind would be off by 0.01, far above
        // the tolerance of 2e-4.
        avatar->GetTransform().SetPosition({0.01f * static_cast<float>(frame), 0, 0});  // and the character walks
        Frames(1);
        headRenderer->BakeMesh(headNow);
        beardRenderer->BakeMesh(beardNow);
        // Baked vertices are in the renderer's space while joint positions are in world space, so
        // the vertices are carried over before the two are compared.
        const engine::Matrix4x4 headM = headRenderer->GetTransform().LocalToWorldMatrix();
        for (std::size_t i = 0; i < joints.size(); ++i) {
            const auto v = static_cast<std::size_t>(attach->attachJoints[i].attachedID);
            // Guards the index below. A negative id would turn into a huge unsigned number and
            // stop the test here too.
            ASSERT_LT(v, headNow.Vertices().size());
            const engine::Vector3 surface = headM.MultiplyPoint3x4(headNow.Vertices()[v]);
            worst = std::max(worst, (joints[i]->Position() - surface).Magnitude());
        }
        const engine::Matrix4x4 beardM = beardRenderer->GetTransform().LocalToWorldMatrix();
        for (std::size_t v = 0; v < beardNow.Vertices().size(); ++v) {
            // The bone index counts within the beard renderer's own bone list. Only the first
            // influence is looked at, so the check rests on each beard vertex following a single
            // joint.
            engine::Transform* joint = beardBones[static_cast<std::size_t>(beardWeights[v].boneIndex0)];
            // In the joint's own frame, the walk and the motion of the face cancel out. What
            // remains is the vertex sliding against its joint, which should be nothing.
            const engine::Vector3 local = joint->WorldToLocalMatrix().MultiplyPoint3x4(beardM.MultiplyPoint3x4(beardNow.Vertices()[v]));
            // The first frame sets the reference, in vertex order; later frames look it up by the
            // same index.
            if (frame == 0) {
                onJoint.push_back(local);
            } else {
                worstBeard = std::max(worstBeard, (local - onJoint[v]).Magnitude());
            }
        }
        // The walk is taken off again. It reaches 0.39 by the last frame and would pass the travel
        // check even with a jaw that never moved.
        const engine::Vector3 chin = joints[0]->Position() - engine::Vector3(0.01f * static_cast<float>(frame), 0, 0);
        chinTravel = std::max(chinTravel, (chin - chinAtRest).Magnitude());
    }
    EXPECT_LT(worst, 2e-4f) << "attach joints on their head vertices";
    EXPECT_LT(worstBeard, 2e-4f) << "beard vertices on their joints";
    // Keeps the two checks above meaningful: on a still face, joints and beard would stay in place
    // without any following.
    EXPECT_GT(chinTravel, 0.005f) << "the jaw really moved the chin";
}

} // namespace
} // namespace qv
