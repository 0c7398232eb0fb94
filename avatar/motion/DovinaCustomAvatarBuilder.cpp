/*
 * Supplies the human rig for an avatar's animator. Constant tables pair human bones with body
 * bones and give a reference pose, and CreateDefaultHumanDescription turns them into a
 * description. EnsureAvatar starts from that description, puts in the base model's own bone
 * positions plus the avatar's deformation offsets and builds a dynamic rig from it, or takes the
 * base model's rig when it is passed no deformation list. The animator is touched only when the
 * chosen rig is not the one it already has. Apart from this path, a skeleton can be printed as C++
 * source.
 */
#include "avatar/motion/DovinaCustomAvatarBuilder.h"

#include "avatar/context/IDovinaHumanoidContext.h"
#include "engine/Animator.h"

#include <charconv>
#include <unordered_map>

namespace qv {

namespace {

// Paired by index with kBodyBones: entry 2, RightUpperLeg, is played by upperReg_R. Both lists
// must change together. The strings go into the description as they stand, with spaces in the
// finger names and none in the others. An entry left out would still compile and leave an empty
// name at the end of the array.
constexpr std::array<std::string_view, DovinaCustomAvatarBuilder::HumanBoneCount> kHumanBones = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest",
    "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm",
    "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw", "Left Thumb Proximal",
    "Left Thumb Intermediate", "Left Thumb Distal", "Left Index Proximal", "Left Index Intermediate",
    "Left Index Distal", "Left Middle Proximal", "Left Middle Intermediate", "Left Middle Distal", "Left Ring Proximal",
    "Left Ring Intermediate", "Left Ring Distal", "Left Little Proximal", "Left Little Intermediate",
    "Left Little Distal", "Right Thumb Proximal", "Right Thumb Intermediate", "Right Thumb Distal",
    "Right Index Proximal", "Right Index Intermediate", "Right Index Distal", "Right Middle Proximal",
    "Right Middle Intermediate", "Right Middle Distal", "Right Ring Proximal", "Right Ring Intermediate",
    "Right Ring Distal", "Right Little Proximal", "Right Little Intermediate", "Right Little Distal", "UpperChest",
};

// The right leg's body bones are spelled "upperReg_R" and "lowerReg_R" on the base body; the
// human jaw is its "mouth" bone.
constexpr std::array<std::string_view, DovinaCustomAvatarBuilder::HumanBoneCount> kBodyBones = {
    "hips", "upperLeg_L", "upperReg_R", "lowerLeg_L", "lowerReg_R", "foot_L", "foot_R", "spine", "chest", "neck",
    "head", "shoulder_L", "shoulder_R", "upperArm_L", "upperArm_R", "lowerArm_L", "lowerArm_R", "hand_L", "hand_R",
    "toes_L", "toes_R", "eye_L", "eye_R", "mouth", "thumbPro_L", "thumbInt_L", "thumbDis_L", "indexPro_L",
    "indexInt_L", "indexDis_L", "middlePro_L", "middleInt_L", "middleDis_L", "ringPro_L", "ringInt_L", "ringDis_L",
    "littlePro_L", "littleInt_L", "littleDis_L", "thumbPro_R", "thumbInt_R", "thumbDis_R", "indexPro_R", "indexInt_R",
    "indexDis_R", "middlePro_R", "middleInt_R", "middleDis_R", "ringPro_R", "ringInt_R", "ringDis_R", "littlePro_R",
    "littleInt_R", "littleDis_R", "chestUpper",
};

// One bone of the pose: its position, then its rotation as a quaternion with w last. Scale is not
// stored, as CreateDefaultHumanDescription gives every row a scale of one.
struct Row {
    const char* name;
    float px, py, pz;
    float rx, ry, rz, rw;
};

// The base body's reference pose, bone by bone in skeleton order (index 0, the root, apart). The
// hips, head, iris scalers, eyes, left hand, both thighs and hips_scale are the base body's own
// values; the rest is the synthetic body's pose in the same bone frames, where a bone's children
// lie along its -X (the right leg's along +X, its thigh turned about X): the spine rises from the
// hips (its turn takes out the hips' forward lean) to the head at the height of the synthetic body's
// head, the arms reach out sideways and the feet stand on the ground.
constexpr Row kSkeleton[] = {
    {"body", 0, 0, 0, 0, 0, 0, 1},
    {"hips", 0, 0.5318578f, 0.004101729f, 0.04217462f, 0.04217479f, -0.705848f, 0.705848f},
    {"spine", -0.08f, 0, -0.0114f, 0, -0.05964404f, 0, 0.9982198f},
    {"chest", -0.09f, 0, 0, 0, 0, 0, 1},
    {"chestUpper", -0.09f, 0, 0, 0, 0, 0, 1},
    {"neck", -0.05f, 0, 0, 0, 0, 0, 1},
    {"head", -0.06953256f, 0, 0, -0.07501806f, -0.07501804f, 0.7031161f, 0.7031161f},
    {"iScale_L", -0.0374933f, 0.078622f, 0.0866821f, 0, 0, 0, 1},
    {"eye_L", 0, 0, -0.02744f, 0, 0, 0, 1},
    {"eLineIn_L", 0.01f, 0, -0.005f, 0, 0, 0, 1},
    {"eLineOut_L", -0.01f, 0, -0.005f, 0, 0, 0, 1},
    {"iScale_R", 0.0374933f, 0.078622f, 0.0866821f, 1, 0, 0, 0},
    {"eye_R", 0, 0, 0.02744f, 0, 0, 0, 1},
    {"eLineIn_R", 0.01f, 0, 0.005f, 0, 0, 0, 1},
    {"eLineOut_R", -0.01f, 0, 0.005f, 0, 0, 0, 1},
    {"jaw", 0, 0.02f, 0.03f, 0, 0, 0, 1},
    {"hairAll", 0, 0.1f, 0, 0, 0, 0, 1},
    {"headUpper", 0, 0.06f, 0, 0, 0, 0, 1},
    {"foreHead", 0, 0.03f, 0.06f, 0, 0, 0, 1},
    {"jBone", 0, -0.02f, 0.04f, 0, 0, 0, 1},
    {"mouth", 0, -0.01f, 0.08f, 0, 0, 0, 1},
    {"lip_R", 0.02f, 0, 0.005f, 0, 0, 0, 1},
    {"lip_L", -0.02f, 0, 0.005f, 0, 0, 0, 1},
    {"nose", 0, 0.05f, 0.1f, 0, 0, 0, 1},
    {"neck_scale", 0, 0, 0, 0, 0, 0, 1},
    {"shoulder_L", -0.035f, -0.04f, 0, 0, 0, 0.7071068f, 0.7071068f},
    {"upperArm_L", -0.073f, 0, 0, 0, 0, 0, 1},
    {"upperArmTwist_L", -0.083f, 0, 0, 0, 0, 0, 1},
    {"lowerArm_L", -0.084f, 0, 0, 0, 0, 0, 1},
    {"lowerArmTwist_L", -0.077f, 0, 0, 0, 0, 0, 1},
    {"hand_L", -0.07175f, 0, 0, 0, -0.08496963f, 0, 0.9963836f},
    {"thumbPro_L", -0.012f, 0.006f, 0.015f, 0, 0, 0, 1},
    {"thumbInt_L", -0.018f, 0, 0, 0, 0, 0, 1},
    {"thumbDis_L", -0.015f, 0, 0, 0, 0, 0, 1},
    {"indexPro_L", -0.048f, 0, 0.018f, 0, 0, 0, 1},
    {"indexInt_L", -0.021f, 0, 0, 0, 0, 0, 1},
    {"indexDis_L", -0.015f, 0, 0, 0, 0, 0, 1},
    {"middlePro_L", -0.051f, 0, 0.006f, 0, 0, 0, 1},
    {"middleInt_L", -0.024f, 0, 0, 0, 0, 0, 1},
    {"middleDis_L", -0.0162f, 0, 0, 0, 0, 0, 1},
    {"ringPro_L", -0.048f, 0, -0.006f, 0, 0, 0, 1},
    {"ringInt_L", -0.0216f, 0, 0, 0, 0, 0, 1},
    {"ringDis_L", -0.015f, 0, 0, 0, 0, 0, 1},
    {"littlePro_L", -0.0432f, 0, -0.018f, 0, 0, 0, 1},
    {"littleInt_L", -0.0168f, 0, 0, 0, 0, 0, 1},
    {"littleDis_L", -0.012f, 0, 0, 0, 0, 0, 1},
    {"lowerArmTwist_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"lowerArm_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperArmTwist_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperArm_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"shoulder_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"shoulder_R", -0.035f, 0.04f, 0, 0, 0, 0.7071068f, 0.7071068f},
    {"upperArm_R", 0.073f, 0, 0, 0, 0, 0, 1},
    {"upperArmTwist_R", 0.083f, 0, 0, 0, 0, 0, 1},
    {"lowerArm_R", 0.084f, 0, 0, 0, 0, 0, 1},
    {"lowerArmTwist_R", 0.077f, 0, 0, 0, 0, 0, 1},
    {"hand_R", 0.07175f, 0, 0, 0, 0.08496963f, 0, 0.9963836f},
    {"thumbPro_R", 0.012f, 0.006f, 0.015f, 0, 0, 0, 1},
    {"thumbInt_R", 0.018f, 0, 0, 0, 0, 0, 1},
    {"thumbDis_R", 0.015f, 0, 0, 0, 0, 0, 1},
    {"indexPro_R", 0.048f, 0, 0.018f, 0, 0, 0, 1},
    {"indexInt_R", 0.021f, 0, 0, 0, 0, 0, 1},
    {"indexDis_R", 0.015f, 0, 0, 0, 0, 0, 1},
    {"middlePro_R", 0.051f, 0, 0.006f, 0, 0, 0, 1},
    {"middleInt_R", 0.024f, 0, 0, 0, 0, 0, 1},
    {"middleDis_R", 0.0162f, 0, 0, 0, 0, 0, 1},
    {"ringPro_R", 0.048f, 0, -0.006f, 0, 0, 0, 1},
    {"ringInt_R", 0.0216f, 0, 0, 0, 0, 0, 1},
    {"ringDis_R", 0.015f, 0, 0, 0, 0, 0, 1},
    {"littlePro_R", 0.0432f, 0, -0.018f, 0, 0, 0, 1},
    {"littleInt_R", 0.0168f, 0, 0, 0, 0, 0, 1},
    {"littleDis_R", 0.012f, 0, 0, 0, 0, 0, 1},
    {"lowerArmTwist_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"lowerArm_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperArmTwist_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperArm_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"shoulder_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"chestUpper_scale", 0, 0, 0, 0, 0, 0, 1},
    {"chest_scale", 0, 0, 0, 0, 0, 0, 1},
    {"spine_scale", 0, 0, 0, 0, 0, 0, 1},
    {"pelvis", 0, 0, 0, 0, 0, 0, 1},
    {"upperLeg_L", 0.006406494f, -0.05081366f, 0.002723932f, 0.007267139f, 0, 0.9999737f, 0},
    {"upperLegTwist_L", -0.12f, 0, 0, 0, 0, 0, 1},
    {"lowerLeg_L", -0.12f, 0, 0, 0, 0, 0, 1},
    {"lowerLegTwist_L", -0.12f, 0, 0, 0, 0, 0, 1},
    {"foot_L", -0.1f, 0, 0, 0, 0, 0, 1},
    {"toes_L", -0.04f, 0, 0.1f, 0, 0, 0, 1},
    {"heel_L", -0.06f, 0, -0.04f, 0, 0, 0, 1},
    {"lowerLegTwist_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"lowerLeg_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperLegTwist_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperLeg_L_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperReg_R", 0.006406417f, 0.05081361f, 0.002723929f, 0.9999737f, 0, -0.007267392f, 0},
    {"upperRegTwist_R", 0.12f, 0, 0, 0, 0, 0, 1},
    {"lowerReg_R", 0.12f, 0, 0, 0, 0, 0, 1},
    {"lowerRegTwist_R", 0.12f, 0, 0, 0, 0, 0, 1},
    {"foot_R", 0.1f, 0, 0, 0, 0, 0, 1},
    {"toes_R", 0.04f, 0, -0.1f, 0, 0, 0, 1},
    {"heel_R", 0.06f, 0, 0.04f, 0, 0, 0, 1},
    {"lowerRegTwist_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"lowerReg_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperRegTwist_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"upperReg_R_scale", 0, 0, 0, 0, 0, 0, 1},
    {"pelvis_scale", 0, 0, 0, 0, 0, 0, 1},
    {"hips_scale", 0, 0, 0, 0, 0, 0, 1},
};
// The extra one is the root, which CreateDefaultHumanDescription puts ahead of these rows. Row k
// therefore becomes skeleton entry k + 1: body is 1 and hips is 2.
static_assert(std::size(kSkeleton) + 1 == DovinaCustomAvatarBuilder::SkeletonBoneCount);

// Without a precision, to_chars writes the shortest text that reads back as the same float,
// whatever the locale, so a printed pose loses nothing. 0.5 becomes 0.5f, 1 becomes 1.0f and
// 0.00001 becomes 1e-05f.
std::string Float(float value) {
    char text[48];
    std::string s(text, std::to_chars(text, text + sizeof text, value).ptr);
    // A C++ float literal needs a point or an exponent before its suffix.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s + "f";
}

} // namespace

// Refers to a constant table that lasts as long as the program; index i here matches index i of
// HumanToBaseModelNames.
const std::array<std::string_view, DovinaCustomAvatarBuilder::HumanBoneCount>& DovinaCustomAvatarBuilder::HumanBoneNames() {
    return kHumanBones;
}

const std::array<std::string_view, DovinaCustomAvatarBuilder::HumanBoneCount>& DovinaCustomAvatarBuilder::HumanToBaseModelNames() {
    return kBodyBones;
}

// Builds a fresh description at each call, so a caller may change its copy without touching the
// tables, as EnsureAvatar does.
engine::HumanDescription DovinaCustomAvatarBuilder::CreateDefaultHumanDescription() {
    engine::HumanDescription d;
    d.human.reserve(HumanBoneCount);
    // Human bone name first, body bone name second; swapping them would look for human names on
    // the body.
    for (std::size_t i = 0; i < kHumanBones.size(); ++i) d.human.push_back({std::string(kHumanBones[i]), std::string(kBodyBones[i])});
    d.skeleton.reserve(SkeletonBoneCount);
    // The root has no name and a zero scale at this point, because its name depends on the model.
    // EnsureAvatar fills in both, and relies on the root being entry 0.
    d.skeleton.push_back({"", engine::Vector3::Zero(), engine::Quaternion::Identity(), engine::Vector3::Zero()});
    for (const Row& r : kSkeleton) {
        d.skeleton.push_back({r.name, {r.px, r.py, r.pz}, {r.rx, r.ry, r.rz, r.rw}, engine::Vector3::One()});
    }
    d.upperArmTwist = d.lowerArmTwist = d.upperLegTwist = d.lowerLegTwist = 0.5f;
    d.armStretch = d.legStretch = 0.05f;
    d.feetSpacing = 0.0f;
    d.hasTranslationDoF = false;
    return d;
}

// Returns true only when the animator was given another rig, and false when there is no animator
// or it already has the chosen one. A null list selects the base model's rig; a list that is
// present but empty still builds a dynamic rig, at the base model's positions.
bool DovinaCustomAvatarBuilder::EnsureAvatar(IDovinaHumanoidContext& context,
                                             const std::vector<DovinaMetadata::DeformationItem>* deformations) {
    engine::Animator* animator = context.AnimationComponent();
    if (!animator) return false;
    std::shared_ptr<const engine::Avatar> avatar;
    if (deformations) {
        engine::HumanDescription d = CreateDefaultHumanDescription();
        // The default description leaves the root nameless and at zero scale, so both are set
        // before the build.
        d.skeleton[0].name = context.BaseModelName();
        d.skeleton[0].scale = engine::Vector3::One();
        // The keys and pointers refer into the caller's list, which outlives this map, so no names
        // are copied. When a name appears twice the later item wins, and the earlier one has no
        // effect.
        std::unordered_map<std::string_view, const DovinaMetadata::DeformationItem*> byName;
        for (const auto& item : *deformations) {
            if (!item.name.empty()) byName[item.name] = &item;
        }
        // Starts at 1 because the root was set above and has no offset of its own.
        for (std::size_t i = 1; i < d.skeleton.size(); ++i) {
            engine::SkeletonBone& bone = d.skeleton[i];
            const std::optional<engine::Vector3> base = context.BaseModelBoneLocalPosition(bone.name);
            // A bone the base model does not have keeps its position from the table, and a
            // deformation for it is not applied either.
            if (!base) continue;
            // Only the position is replaced; rotation and scale stay as the table gave them.
            bone.position = *base;
            if (auto it = byName.find(bone.name); it != byName.end()) {
                // The offset is added to the base position: 0.01 on x with an item's 0.002 gives
                // 0.012. Each call starts again from the base model, so running this twice with
                // the same list does not add the offset twice.
                bone.position += engine::Vector3{it->second->positionX, it->second->positionY, it->second->positionZ};
            }
        }
        // The description is moved into the build and must not be read after this.
        avatar = engine::Avatar::BuildHumanAvatar(std::string(DynamicAvatarName), std::move(d));
    } else {
        avatar = context.BaseModelAvatar();
    }
    // Compares identity, not content. Asking for the base model's rig again stops here and leaves
    // the animation state alone, while a rig built a moment ago is a new object and goes on to the
    // swap even if its bones equal those of the current one.
    if (animator->GetAvatar() == avatar.get()) return false;
    // Dropping the component's hold on a dynamic rig destroys it; the base model's rig is shared
    // and lives on with the base model.
    context.KeepAnimationState([&] { animator->SetAvatar(avatar); });
    return true;
}

// Produces a declaration sized to the list, then one assignment per bone by index, so the order of
// the bones is kept. An empty list gives just the declaration with size 0. The root row body would
// come out with position {0.0f, 0.0f, 0.0f} and rotation {0.0f, 0.0f, 0.0f, 1.0f}.
std::string DovinaCustomAvatarBuilder::GenerateSkeletonBoneScript(const std::vector<engine::SkeletonBone>& bones) {
    std::string out = "std::vector<engine::SkeletonBone> skeleton(" + std::to_string(bones.size()) + ");\n";
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const engine::SkeletonBone& b = bones[i];
        std::string name;
        for (char c : b.name) {
            // A quote or backslash gets a backslash in front, since it would otherwise end the
            // string literal or start an escape in the printed source.
            if (c == '"' || c == '\\') name += '\\';
            name += c;
        }
        // The values follow the order name, position, rotation, scale, the same order in which
        // CreateDefaultHumanDescription fills a SkeletonBone; a change to that struct's member
        // order has to be made here too.
        out += "skeleton[" + std::to_string(i) + "] = {\"" + name + "\", {" + Float(b.position.x) + ", " + Float(b.position.y) + ", " +
               Float(b.position.z) + "}, {" + Float(b.rotation.x) + ", " + Float(b.rotation.y) + ", " + Float(b.rotation.z) + ", " +
               Float(b.rotation.w) + "}, {" + Float(b.scale.x) + ", " + Float(b.scale.y) + ", " + Float(b.scale.z) + "}};\n";
    }
    return out;
}

} // namespace qv
