#pragma once
// Humanoid descriptions: which transform of a skeleton plays each human bone, the skeleton's
// reference pose and the rig settings. An animator with a human avatar finds its bones by these
// names (GetBoneTransform).
#include "engine/Json.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class HumanBodyBones : int {
    Hips, LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg, LeftFoot, RightFoot,
    Spine, Chest, Neck, Head, LeftShoulder, RightShoulder, LeftUpperArm, RightUpperArm,
    LeftLowerArm, RightLowerArm, LeftHand, RightHand, LeftToes, RightToes, LeftEye, RightEye, Jaw,
    LeftThumbProximal, LeftThumbIntermediate, LeftThumbDistal,
    LeftIndexProximal, LeftIndexIntermediate, LeftIndexDistal,
    LeftMiddleProximal, LeftMiddleIntermediate, LeftMiddleDistal,
    LeftRingProximal, LeftRingIntermediate, LeftRingDistal,
    LeftLittleProximal, LeftLittleIntermediate, LeftLittleDistal,
    RightThumbProximal, RightThumbIntermediate, RightThumbDistal,
    RightIndexProximal, RightIndexIntermediate, RightIndexDistal,
    RightMiddleProximal, RightMiddleIntermediate, RightMiddleDistal,
    RightRingProximal, RightRingIntermediate, RightRingDistal,
    RightLittleProximal, RightLittleIntermediate, RightLittleDistal,
    UpperChest,
    LastBone,  // 55: the count, not a bone
};

struct HumanTrait {
    static constexpr int BoneCount = static_cast<int>(HumanBodyBones::LastBone);
    // The human name of a bone as descriptions write it: "Hips", "LeftUpperLeg", ..., the fingers
    // with spaces ("Left Thumb Proximal"); empty for LastBone or a value outside the range.
    static std::string_view BoneName(HumanBodyBones bone);
    // From the human name, with or without the spaces.
    static std::optional<HumanBodyBones> BoneFromName(std::string_view humanName);
};

struct HumanBone {
    std::string humanName;
    std::string boneName;  // the skeleton transform's name
};

struct SkeletonBone {
    std::string name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    // The bone this one hangs under; empty for a bone right below the animated object. Only a rig
    // whose clips are played on another rig needs it.
    std::string parentName;
};

struct HumanDescription {
    std::vector<HumanBone> human;
    std::vector<SkeletonBone> skeleton;
    float upperArmTwist = 0.5f;
    float lowerArmTwist = 0.5f;
    float upperLegTwist = 0.5f;
    float lowerLegTwist = 0.5f;
    float armStretch = 0.05f;
    float legStretch = 0.05f;
    float feetSpacing = 0.0f;
    bool hasTranslationDoF = false;
};

class Avatar {
public:
    // Human bones with unknown human names are dropped (logged); a later pair for the same bone
    // replaces an earlier one.
    static std::shared_ptr<Avatar> BuildHumanAvatar(std::string name, HumanDescription description);
    // {"name", "human": [{"humanName", "boneName"}], "skeleton": [{"name", "position": [x,y,z],
    //  "parentName", "rotation": [x,y,z,w], "scale": [x,y,z]}], "upperArmTwist", ..., "hasTranslationDoF"}.
    // Null (logged) when malformed.
    static std::shared_ptr<Avatar> FromJson(const Json& json);
    static std::shared_ptr<Avatar> Load(std::string_view resourcePath);

    const std::string& Name() const { return name_; }
    bool IsHuman() const { return human_; }
    // A human avatar needs at least its hips mapped.
    bool IsValid() const { return human_ && !boneNames_[0].empty(); }
    const HumanDescription& Description() const { return description_; }
    // The skeleton transform name of a human bone; empty when unmapped.
    const std::string& BoneName(HumanBodyBones bone) const;

private:
    std::string name_;
    bool human_ = false;
    HumanDescription description_;
    std::string boneNames_[HumanTrait::BoneCount];
};

} // namespace engine
