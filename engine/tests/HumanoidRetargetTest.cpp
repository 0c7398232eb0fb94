// Clips made for one humanoid rig played on another with other bone names, lengths and rest
// frames: every human bone both rigs map turns away from its rest as the source's does, in the
// animated object's space, limbs from their rest laid onto the source's rest direction; the hips move by the ratio of the hip heights; everything else rests.
#include "engine/Animator.h"
#include "engine/HumanoidRetargeter.h"
#include "engine/Log.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

using namespace engine;

namespace {

// One bone of the source rig, with position and Euler angles relative to its parent. Rows must
// list a parent before its children, because Globals reads the parent's results while walking the
// table once.
struct SourceJoint {
    const char* name;
    const char* parent;
    Vector3 position;
    Vector3 euler;
    const char* human;  // empty: not a human bone
};

// Arms and legs hang in frames of their own, unlike the target's.
const SourceJoint kSource[] = {
    {"Armature", "", {0, 0, 0}, {0, 0, 0}, ""},
    {"src_hips", "Armature", {0, 1.0f, 0}, {0, 0, 0}, "Hips"},
    {"src_spine", "src_hips", {0, 0.2f, 0}, {0, 0, 0}, "Spine"},
    {"src_head", "src_spine", {0, 0.4f, 0}, {0, 0, 0}, "Head"},
    {"src_arm_L", "src_spine", {-0.2f, 0.3f, 0}, {0, 0, 90}, "LeftUpperArm"},
    {"src_fore_L", "src_arm_L", {0, 0.3f, 0}, {0, 0, 0}, "LeftLowerArm"},
    {"src_leg_L", "src_hips", {-0.1f, 0, 0}, {180, 0, 0}, "LeftUpperLeg"},
    {"src_shin_L", "src_leg_L", {0, 0.45f, 0}, {0, 0, 0}, "LeftLowerLeg"},
};

// Builds the path a clip uses by climbing the parents to the root: src_spine gives
// Armature/src_hips/src_spine. A name missing from the table comes back unchanged.
std::string SourcePath(const std::string& name) {
    for (const SourceJoint& j : kSource) {
        if (name != j.name) continue;
        return std::string(j.parent).empty() ? name : SourcePath(j.parent) + "/" + name;
    }
    return name;
}

// Without the skeleton the avatar still maps human bones to names but carries no rest pose, which
// is the case retargeting has to refuse.
std::shared_ptr<Avatar> SourceRig(bool withSkeleton = true) {
    HumanDescription d;
    for (const SourceJoint& j : kSource) {
        if (*j.human) d.human.push_back({j.human, j.name});
        if (withSkeleton) d.skeleton.push_back({j.name, j.position, Quaternion::Euler(j.euler), Vector3::One(), j.parent});
    }
    return Avatar::BuildHumanAvatar("Source", d);
}

// The target: longer legs, another rest frame per bone, a bone no human bone names between the
// hips and the spine, a neck the source lacks, and no lower leg in its description.
struct TargetJoint {
    const char* name;
    // Index of the parent's row, or -1 for a child of the animated object. It must point to an
    // earlier row, since SetUp looks the parent up among the bones made so far.
    int parent;
    Vector3 position;
    Vector3 euler;
    const char* human;
};
// The tests also use row numbers directly: 0 is the pelvis, 5 the upper arm and 6 the forearm.
// Moving rows means changing those numbers and the parent indices.
const TargetJoint kTarget[] = {
    {"tgt_pelvis", -1, {0, 0.5f, 0}, {0, 30, 0}, "Hips"},
    {"tgt_spine_scale", 0, {0, 0.05f, 0}, {10, 0, 0}, ""},
    {"tgt_spine", 1, {0, 0.1f, 0}, {0, 0, -15}, "Spine"},
    {"tgt_neck", 2, {0, 0.2f, 0}, {5, 0, 0}, "Neck"},
    {"tgt_head", 3, {0, 0.1f, 0}, {0, 12, 0}, "Head"},
    {"tgt_arm_L", 2, {-0.15f, 0.2f, 0}, {20, 40, 60}, "LeftUpperArm"},
    {"tgt_fore_L", 5, {0, 0.25f, 0}, {-10, 5, 0}, "LeftLowerArm"},
    {"tgt_leg_L", 0, {-0.08f, 0, 0}, {0, 0, 180}, "LeftUpperLeg"},
    {"tgt_shin_L", 7, {0, 0.3f, 0}, {3, 0, 0}, ""},
};

// A source pose. The angles replace a bone's rest angles and are not added to them: src_arm_L
// rests at 90 degrees about z, so an entry of {0, 0, 90} would leave it at rest. Bones not named
// keep their rest. The hips position is likewise absolute, so an unmoved pose must give {0, 1, 0}.
struct PoseCase {
    const char* label;
    std::map<std::string, Vector3> euler;  // source bone: local Euler angles
    Vector3 hips;                          // source hips' local position
};

// Makes one curve per quaternion component, each with a single key of time 0 and its value, so the
// clip holds the rotation still.
Json RotationCurves(const std::string& path, const Quaternion& q) {
    Json out = Json::array();
    const float v[4] = {q.x, q.y, q.z, q.w};
    const char* axis[4] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i) {
        out.push_back({{"path", path}, {"property", std::string("localRotation.") + axis[i]}, {"keys", Json::array({Json::array({0, v[i]})})}});
    }
    return out;
}

// Wraps a pose in a controller with one layer, whose default state plays the only clip. Because
// the keys sit at time 0, Update(0) is enough to show the pose.
std::shared_ptr<AnimatorController> ControllerFor(const PoseCase& c) {
    Json curves = Json::array();
    for (const auto& [bone, e] : c.euler) {
        for (Json& curve : RotationCurves(SourcePath(bone), Quaternion::Euler(e))) curves.push_back(curve);
    }
    const float p[3] = {c.hips.x, c.hips.y, c.hips.z};
    const char* axis[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        // The hips position is written for every pose, even at rest, so the clip states it
        // explicitly.
        curves.push_back({{"path", SourcePath("src_hips")}, {"property", std::string("localPosition.") + axis[i]},
                          {"keys", Json::array({Json::array({0, p[i]})})}});
    }
    Json controller = {{"name", "pose"},
                       {"clips", Json::array({{{"name", "pose"}, {"length", 1}, {"curves", curves}}})},
                       {"layers", Json::array({{{"name", "Base"}, {"defaultState", "Pose"},
                                                {"states", Json::array({{{"name", "Pose"}, {"clip", "pose"}}})}}})}};
    return AnimatorController::FromJson(controller);
}

// The source's globals (in the animated object's space) for a pose, computed the plain way.
struct SourceGlobals {
    std::map<std::string, Quaternion> rest, posed;
    std::map<std::string, Vector3> restPosition, posedPosition;
};

// Works out the expected source pose by walking down the hierarchy, independently of the code
// under test. At rest the upper arm ends up at (-0.2, 1.5, 0); its 90 degree turn about z sends
// the forearm's offset (0, 0.3, 0) to (-0.3, 0, 0), which puts the forearm at (-0.5, 1.5, 0).
SourceGlobals Globals(const PoseCase& c) {
    SourceGlobals g;
    for (const SourceJoint& j : kSource) {
        Quaternion restLocal = Quaternion::Euler(j.euler);
        auto found = c.euler.find(j.name);
        Quaternion posedLocal = found == c.euler.end() ? restLocal : Quaternion::Euler(found->second);
        Vector3 restPos = j.position, posedPos = std::string(j.name) == "src_hips" ? c.hips : j.position;
        if (*j.parent) {
            // A child's offset is turned by the parent's accumulated rotation before the parent's
            // position is added.
            restPos = g.restPosition[j.parent] + g.rest[j.parent] * restPos;
            posedPos = g.posedPosition[j.parent] + g.posed[j.parent] * posedPos;
            // From here on restLocal and posedLocal hold rotations in the animated object's space,
            // despite their names. A root row skips this step, as its local values already are in
            // that space.
            restLocal = g.rest[j.parent] * restLocal;
            posedLocal = g.posed[j.parent] * posedLocal;
        }
        g.rest[j.name] = restLocal;
        g.posed[j.name] = posedLocal;
        g.restPosition[j.name] = restPos;
        g.posedPosition[j.name] = posedPos;
    }
    return g;
}

void ExpectSameRotation(const Quaternion& a, const Quaternion& b, const std::string& what) {
    // A quaternion and its negative describe the same rotation, so the sign is matched before the
    // components are compared.
    const float sign = Quaternion::Dot(a, b) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, sign * b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, sign * b.z, 1e-4f) << what;
    EXPECT_NEAR(a.w, sign * b.w, 1e-4f) << what;
}

class HumanoidRetargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = scene.CreateObject("Avatar");
        // The root is moved and turned so that a mix-up of world space and the animated object's
        // space would show in the results.
        root->GetTransform().SetPosition({3, 0, 1});
        root->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
        HumanDescription d;
        for (const TargetJoint& j : kTarget) {
            Transform* parent = j.parent < 0 ? &root->GetTransform() : bones[static_cast<std::size_t>(j.parent)];
            Transform* t = &scene.CreateObject(j.name, parent)->GetTransform();
            t->SetLocalPosition(j.position);
            t->SetLocalRotation(Quaternion::Euler(j.euler));
            // Bones are added in table order, so an index into kTarget is also an index into
            // bones, restLocal and restGlobal.
            bones.push_back(t);
            if (*j.human) d.human.push_back({j.human, j.name});
        }
        target = Avatar::BuildHumanAvatar("Target", d);
        // The rest is recorded before the animator exists, while nothing has moved the bones.
        for (Transform* t : bones) {
            restLocal.push_back(t->LocalRotation());
            restGlobal.push_back(Quaternion::Inverse(root->GetTransform().Rotation()) * t->Rotation());
        }
        // No angles and the hips at their own height give the source's rest pose.
        const SourceGlobals g = Globals({"rest", {}, {0, 1.0f, 0}});
        const Vector3 targetArm = root->GetTransform().InverseTransformPoint(bones[6]->Position()) -
                                  root->GetTransform().InverseTransformPoint(bones[5]->Position());
        // At rest the source's upper arm points along (-1, 0, 0). The difference of two bone
        // positions gives the target's own direction, and this rotation carries that onto the
        // source's.
        armAlign = Quaternion::FromToRotation(targetArm, g.restPosition.at("src_fore_L") - g.restPosition.at("src_arm_L"));
        animator = root->AddComponent<Animator>();
        // In manual mode the tests decide when the pose is evaluated, by calling Update
        // themselves.
        animator->SetUpdateMode(AnimatorUpdateMode::Manual);
        animator->SetAvatar(target);
        animator->SetSourceAvatar(SourceRig());
    }

    // Callers use the result as an index without checking for -1, so the name must be one from
    // kTarget.
    int Index(const char* name) const {
        for (std::size_t i = 0; i < std::size(kTarget); ++i) {
            if (std::string(kTarget[i].name) == name) return static_cast<int>(i);
        }
        return -1;
    }
    // The target bone's turn away from rest, in the animated object's space.
    Quaternion Turn(const char* name) const {
        const auto i = static_cast<std::size_t>(Index(name));
        // The first two factors give the bone's present rotation without the root's turn.
        // Multiplying by the inverse rest on the right leaves the turn made since, which is the
        // identity while the bone rests.
        return Quaternion::Inverse(root->GetTransform().Rotation()) * bones[i]->Rotation() * Quaternion::Inverse(restGlobal[i]);
    }

    Scene scene;
    Object* root = nullptr;
    // The scene holds the objects; these are plain pointers to their transforms.
    std::vector<Transform*> bones;
    std::vector<Quaternion> restLocal, restGlobal;
    Quaternion armAlign;  // the target's rest upper arm onto the source's rest direction
    std::shared_ptr<Avatar> target;
    Animator* animator = nullptr;
};

TEST_F(HumanoidRetargetTest, HumanBonesTurnFromRestAsTheSourcesDo) {
    // The cases grow from no movement, through a single joint, to several joints with shifted
    // hips, so the label of the first failing case narrows down the cause.
    const PoseCase cases[] = {
        {"rest", {}, {0, 1.0f, 0}},
        {"one joint", {{"src_fore_L", {0, 0, -70}}}, {0, 1.0f, 0}},
        {"whole body",
         {{"src_hips", {5, 10, 0}}, {"src_spine", {0, 20, 10}}, {"src_head", {-15, 30, 5}}, {"src_arm_L", {30, 0, 50}},
          {"src_fore_L", {0, 45, -20}}, {"src_leg_L", {160, 0, 10}}},
         {0.1f, 1.2f, -0.05f}},
    };
    // Source human bone, target bone.
    const std::pair<const char*, const char*> pairs[] = {{"src_hips", "tgt_pelvis"}, {"src_spine", "tgt_spine"}, {"src_head", "tgt_head"},
                                                         {"src_arm_L", "tgt_arm_L"}, {"src_fore_L", "tgt_fore_L"}, {"src_leg_L", "tgt_leg_L"}};
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.label);
        animator->SetController(ControllerFor(c));
        // No time needs to pass: the keys at time 0 already define the pose.
        animator->Update(0.0f);
        ASSERT_TRUE(animator->IsRetargeting());
        const SourceGlobals g = Globals(c);
        for (const auto& [source, targetBone] : pairs) {
            // The arm's rest is first laid onto the source's rest direction; its forearm turns with it.
            const bool arm = std::string(targetBone) == "tgt_arm_L" || std::string(targetBone) == "tgt_fore_L";
            // The rightmost factor acts first: an arm bone is laid onto the source's rest
            // direction and then turned as the source turned. The other bones need no alignment,
            // so the identity stands in its place.
            ExpectSameRotation(Turn(targetBone), g.posed.at(source) * Quaternion::Inverse(g.rest.at(source)) * (arm ? armAlign : Quaternion::Identity()),
                               targetBone);
        }
        // The upper arm points where the source's does.
        const Vector3 armDir = Vector3::Normalize(root->GetTransform().InverseTransformPoint(bones[6]->Position()) -
                                                  root->GetTransform().InverseTransformPoint(bones[5]->Position()));
        const Vector3 sourceDir = Vector3::Normalize(g.posedPosition.at("src_fore_L") - g.posedPosition.at("src_arm_L"));
        // A dot product of unit vectors above 0.9999 allows a difference of about 0.8 degrees.
        EXPECT_GT(Vector3::Dot(armDir, sourceDir), 0.9999f);
        // Bones absent from either rig keep their rest pose (and so follow their parents).
        for (const char* resting : {"tgt_spine_scale", "tgt_neck", "tgt_shin_L"}) {
            ExpectSameRotation(bones[static_cast<std::size_t>(Index(resting))]->LocalRotation(),
                               restLocal[static_cast<std::size_t>(Index(resting))], resting);
        }
        // The target's hips stand at half the source's height: they move half as far.
        const Vector3 hips = root->GetTransform().InverseTransformPoint(bones[0]->Position());
        // In the whole body case the source's hips move by (0.1, 0.2, -0.05). Half of that on top
        // of the target's rest gives (0.05, 0.6, -0.025).
        const Vector3 expected = Vector3(0, 0.5f, 0) + (g.posedPosition.at("src_hips") - g.restPosition.at("src_hips")) * 0.5f;
        EXPECT_NEAR(hips.x, expected.x, 1e-4f);
        EXPECT_NEAR(hips.y, expected.y, 1e-4f);
        EXPECT_NEAR(hips.z, expected.z, 1e-4f);
    }
}

// A target bound in a T-pose playing a source whose rest has the arms hanging: at the source's
// rest the target's arms hang too, and its hands end below the shoulders.
TEST(HumanoidRetargeter, ATPoseTargetTakesTheSourcesHangingArms) {
    Scene scene;
    Object* root = scene.CreateObject("Avatar");
    HumanDescription sd;
    // From shoulder to hand the source's arm drops 0.28 + 0.25 = 0.53 and drifts only 0.03
    // sideways, so it hangs almost straight down.
    sd.skeleton = {{"s_root", {}, {}, Vector3::One(), ""},
                   {"s_hips", {0, 1.0f, 0}, {}, Vector3::One(), "s_root"},
                   {"s_arm_R", {0.2f, 0.4f, 0}, {}, Vector3::One(), "s_hips"},
                   {"s_fore_R", {0.02f, -0.28f, 0}, {}, Vector3::One(), "s_arm_R"},
                   {"s_hand_R", {0.01f, -0.25f, 0}, {}, Vector3::One(), "s_fore_R"}};
    sd.human = {{"Hips", "s_hips"}, {"RightUpperArm", "s_arm_R"}, {"RightLowerArm", "s_fore_R"}, {"RightHand", "s_hand_R"}};
    Transform* hips = &scene.CreateObject("t_hips", &root->GetTransform())->GetTransform();
    hips->SetLocalPosition({0, 0.9f, 0});
    Transform* arm = &scene.CreateObject("t_arm_R", hips)->GetTransform();
    arm->SetLocalPosition({0.15f, 0.35f, 0});
    arm->SetLocalRotation(Quaternion::Euler(0, 0, 90));  // the bone's own x points out sideways
    Transform* fore = &scene.CreateObject("t_fore_R", arm)->GetTransform();
    fore->SetLocalPosition({0, -0.25f, 0});
    Transform* hand = &scene.CreateObject("t_hand_R", fore)->GetTransform();
    // The 90 degree turn of the arm sends -y to +x, so the forearm and hand offsets add up
    // sideways: the hand rests 0.25 + 0.22 = 0.47 out from the shoulder.
    hand->SetLocalPosition({0, -0.22f, 0});
    auto target = Avatar::BuildHumanAvatar("Target", {{{"Hips", "t_hips"}, {"RightUpperArm", "t_arm_R"}, {"RightLowerArm", "t_fore_R"},
                                                       {"RightHand", "t_hand_R"}}, {}});
    ASSERT_GT(hand->Position().x - arm->Position().x, 0.4f) << "the target's rest is a T-pose";
    HumanoidRetargeter r;
    ASSERT_TRUE(r.Bind(*Avatar::BuildHumanAvatar("Source", sd), *target, root->GetTransform()));
    std::vector<Vector3> positions;
    std::vector<Quaternion> rotations;
    // The source's own rest is collected and fed back, in the order of SourceBones, so Apply sees
    // a source that has not moved. Any change in the target then comes from the alignment alone.
    for (const auto& b : r.SourceBones()) {
        positions.push_back(b.position);
        rotations.push_back(b.rotation);
    }
    r.Apply(positions, rotations);
    // The target's arm is 0.47 long, so a drop of more than 0.4 means it hangs nearly straight.
    EXPECT_LT(hand->Position().y, arm->Position().y - 0.4f) << "the hand hangs below the shoulder";
    // Some sideways drift is expected, because the source's hanging arm leans outward a little
    // too.
    EXPECT_LT(std::fabs(hand->Position().x - arm->Position().x), 0.06f);
    r.Restore();
    EXPECT_GT(hand->Position().x - arm->Position().x, 0.4f) << "the rest comes back";
}

TEST_F(HumanoidRetargetTest, TheRestPoseComesBackWithoutAController) {
    animator->SetController(ControllerFor({"posed", {{"src_arm_L", {30, 0, 50}}, {"src_hips", {0, 40, 0}}}, {0.2f, 1.1f, 0}}));
    animator->Update(0.0f);
    // Without this check the test could pass on a pose that was never applied. Two equal unit
    // quaternions have a dot product of 1.
    ASSERT_FALSE(Quaternion::Dot(bones[5]->LocalRotation(), restLocal[5]) > 0.99999f) << "the arm moved";
    // Taking the controller away must restore the rest by itself: no Update follows before the
    // bones are checked.
    animator->SetController(nullptr);
    for (std::size_t i = 0; i < bones.size(); ++i) ExpectSameRotation(bones[i]->LocalRotation(), restLocal[i], kTarget[i].name);
    EXPECT_NEAR(bones[0]->LocalPosition().y, 0.5f, 1e-6f);
    EXPECT_NEAR(bones[0]->LocalPosition().x, 0.0f, 1e-6f);
}

TEST_F(HumanoidRetargetTest, ASourceWithoutASkeletonBindsByPathAndSaysWhy) {
    // The capture has to exist before Update, where the refused binding is reported.
    LogCapture log;
    // Replaces the complete source avatar that SetUp assigned.
    animator->SetSourceAvatar(SourceRig(false));
    animator->SetController(ControllerFor({"posed", {{"src_arm_L", {30, 0, 50}}}, {0, 1, 0}}));
    animator->Update(0.0f);
    EXPECT_FALSE(animator->IsRetargeting());
    EXPECT_TRUE(log.Contains("no hips bone"));
    // Bound by path, the clip looks for names such as Armature/src_hips, which the target does not
    // have, so every bone stays at rest.
    for (std::size_t i = 0; i < bones.size(); ++i) ExpectSameRotation(bones[i]->LocalRotation(), restLocal[i], kTarget[i].name);
}

// Binding needs a source hierarchy that can be followed up to a root. Both broken kinds must make
// Bind return false, log a message that names the cause and leave no bone driven.
TEST(HumanoidRetargeter, ASkeletonWithALoopOrAnUnknownParentIsRefused) {
    Scene scene;
    Object* root = scene.CreateObject("Avatar");
    scene.CreateObject("hips", &root->GetTransform());
    auto target = Avatar::BuildHumanAvatar("Target", {{{"Hips", "hips"}}, {}});
    // In the first description a and b name each other as parent, so climbing would never end. In
    // the second the parent names no row of the skeleton.
    const std::pair<HumanDescription, const char*> cases[] = {
        {{{{"Hips", "a"}}, {{"a", {}, {}, Vector3::One(), "b"}, {"b", {}, {}, Vector3::One(), "a"}}}, "loop"},
        {{{{"Hips", "a"}}, {{"a", {}, {}, Vector3::One(), "nowhere"}}}, "unknown"},
    };
    for (const auto& [description, message] : cases) {
        // Each case gets its own capture and retargeter, so a message or binding from the previous
        // case cannot satisfy the checks.
        LogCapture log;
        HumanoidRetargeter r;
        EXPECT_FALSE(r.Bind(*Avatar::BuildHumanAvatar("Source", description), *target, root->GetTransform())) << message;
        EXPECT_TRUE(log.Contains(message));
        EXPECT_EQ(r.DrivenBoneCount(), 0);
    }
}

} // namespace
