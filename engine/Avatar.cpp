/*
 * Turns a JSON description of a humanoid rig into a table from human bone to skeleton transform
 * name, kept beside the description itself. Load fetches the JSON, FromJson fills a
 * HumanDescription from it, and BuildHumanAvatar resolves each human name to an enum index and
 * stores the transform name there. Both lookup directions of HumanTrait rest on one name list
 * whose positions are the enum values. A malformed description or a missing resource gives null,
 * while an unknown human bone costs only its own entry.
 */
#include "engine/Avatar.h"

#include "engine/Log.h"
#include "engine/Resources.h"

#include <array>
#include <stdexcept>

namespace engine {

namespace {

// Indexed by HumanBodyBones, so the order must follow the enum exactly: Jaw is 23, the fingers
// take 24 to 53 and UpperChest is 54. A list that is too short still compiles and leaves empty
// names at its end, which would then match an empty human name.
constexpr std::array<std::string_view, HumanTrait::BoneCount> kBoneNames = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm",
    "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Left Thumb Proximal", "Left Thumb Intermediate", "Left Thumb Distal",
    "Left Index Proximal", "Left Index Intermediate", "Left Index Distal",
    "Left Middle Proximal", "Left Middle Intermediate", "Left Middle Distal",
    "Left Ring Proximal", "Left Ring Intermediate", "Left Ring Distal",
    "Left Little Proximal", "Left Little Intermediate", "Left Little Distal",
    "Right Thumb Proximal", "Right Thumb Intermediate", "Right Thumb Distal",
    "Right Index Proximal", "Right Index Intermediate", "Right Index Distal",
    "Right Middle Proximal", "Right Middle Intermediate", "Right Middle Distal",
    "Right Ring Proximal", "Right Ring Intermediate", "Right Ring Distal",
    "Right Little Proximal", "Right Little Intermediate", "Right Little Distal",
    "UpperChest",
};

// Equal when they match with the spaces left out.
bool SameIgnoringSpaces(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (true) {
        while (i < a.size() && a[i] == ' ') ++i;
        while (j < b.size() && b[j] == ' ') ++j;
        // Spaces are skipped first, so trailing ones do not matter: both names must run out
        // together. "Left" against "LeftHand" fails here because only one has ended.
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (a[i++] != b[j++]) return false;
    }
}

// Only null selects the fallback. An array with fewer than three numbers throws, which FromJson
// turns into a null avatar.
Vector3 Vec3(const Json& j, Vector3 fallback) {
    if (j.is_null()) return fallback;
    return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}

} // namespace

std::string_view HumanTrait::BoneName(HumanBodyBones bone) {
    int i = static_cast<int>(bone);
    return i >= 0 && i < BoneCount ? kBoneNames[static_cast<std::size_t>(i)] : std::string_view();
}

std::optional<HumanBodyBones> HumanTrait::BoneFromName(std::string_view humanName) {
    // The comparison is case-sensitive: "LeftThumbProximal" finds "Left Thumb Proximal" at index
    // 24, "hips" finds nothing.
    for (std::size_t i = 0; i < kBoneNames.size(); ++i) {
        if (SameIgnoringSpaces(kBoneNames[i], humanName)) return static_cast<HumanBodyBones>(i);
    }
    return std::nullopt;
}

std::shared_ptr<Avatar> Avatar::BuildHumanAvatar(std::string name, HumanDescription description) {
    auto avatar = std::make_shared<Avatar>();
    avatar->name_ = std::move(name);
    avatar->human_ = true;
    for (const HumanBone& b : description.human) {
        auto bone = HumanTrait::BoneFromName(b.humanName);
        if (!bone) {
            Log::Warning("Avatar \"" + avatar->name_ + "\": unknown human bone \"" + b.humanName + "\"");
            continue;
        }
        // A skipped pair is missing from this table only; it stays in the description stored
        // below.
        avatar->boneNames_[static_cast<int>(*bone)] = b.boneName;
    }
    // Moved only now, since the loop above still reads description.human.
    avatar->description_ = std::move(description);
    return avatar;
}

const std::string& Avatar::BoneName(HumanBodyBones bone) const {
    // The result is a reference, so an out-of-range bone needs an empty string that outlives the
    // call.
    static const std::string kNone;
    int i = static_cast<int>(bone);
    return i >= 0 && i < HumanTrait::BoneCount ? boneNames_[i] : kNone;
}

std::shared_ptr<Avatar> Avatar::FromJson(const Json& json) {
    // One try covers the whole reading, so a bad value anywhere yields null and never a
    // half-filled avatar.
    try {
        HumanDescription d;
        if (json.contains("human")) {
            for (const Json& h : json.at("human")) {
                // Both keys are required here, and a missing one rejects the whole description;
                // the skeleton entries below fall back to defaults instead.
                d.human.push_back({h.at("humanName").get<std::string>(), h.at("boneName").get<std::string>()});
            }
        }
        if (json.contains("skeleton")) {
            for (const Json& s : json.at("skeleton")) {
                SkeletonBone b;
                b.name = s.value("name", std::string());
                b.parentName = s.value("parentName", std::string());
                // A missing key becomes null and so takes Vec3's fallback, the same as a null
                // written in the file.
                b.position = Vec3(s.value("position", Json()), Vector3::Zero());
                if (s.contains("rotation")) {
                    const Json& r = s.at("rotation");
                    b.rotation = {r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(), r.at(3).get<float>()};
                }
                b.scale = Vec3(s.value("scale", Json()), Vector3::One());
                d.skeleton.push_back(std::move(b));
            }
        }
        // The field's own initial value serves as the default, so HumanDescription stays the one
        // place where defaults such as 0.5 are set.
        d.upperArmTwist = json.value("upperArmTwist", d.upperArmTwist);
        d.lowerArmTwist = json.value("lowerArmTwist", d.lowerArmTwist);
        d.upperLegTwist = json.value("upperLegTwist", d.upperLegTwist);
        d.lowerLegTwist = json.value("lowerLegTwist", d.lowerLegTwist);
        d.armStretch = json.value("armStretch", d.armStretch);
        d.legStretch = json.value("legStretch", d.legStretch);
        d.feetSpacing = json.value("feetSpacing", d.feetSpacing);
        d.hasTranslationDoF = json.value("hasTranslationDoF", d.hasTranslationDoF);
        return BuildHumanAvatar(json.value("name", std::string()), std::move(d));
    } catch (const std::exception& e) {
        Log::Error(std::string("Avatar description is invalid: ") + e.what());
        return nullptr;
    }
}

std::shared_ptr<Avatar> Avatar::Load(std::string_view resourcePath) {
    auto json = Resources::LoadJson(resourcePath);
    if (!json) {
        Log::Error("Avatar not found: " + std::string(resourcePath));
        return nullptr;
    }
    return FromJson(*json);
}

} // namespace engine
