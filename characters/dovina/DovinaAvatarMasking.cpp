/*
 * Works on value copies of a humanoid description and leaves the caller's own untouched. One step
 * drops human-bone mappings, one writes the animator's current bone poses into the skeleton, and
 * the last hands the result to the engine as an avatar. Nothing is stored between calls, so the
 * caller carries the description from step to step.
 */
#include "characters/dovina/DovinaAvatarMasking.h"

#include "characters/dovina/IDovinaPlatform.h"
#include "engine/Animator.h"
#include "engine/Transform.h"

#include <algorithm>

namespace qv {

bool DovinaAvatarMasking::IsEmpty(const engine::HumanDescription& description) {
    return description.human.empty() || description.skeleton.empty();
}

engine::HumanDescription DovinaAvatarMasking::CreateDefaultHumanDesciption(const IDovinaPlatform& kit) {
    engine::HumanDescription description = kit.CreateDefaultHumanDescription();
    if (!description.skeleton.empty()) {
        description.skeleton.front().name = kit.BaseModelName();
        description.skeleton.front().scale = engine::Vector3::One();
    }
    return description;
}

engine::HumanDescription DovinaAvatarMasking::GetMaskedHumanDescription(const std::vector<std::string>& maskedHumanBones,
                                                                        const engine::HumanDescription& description,
                                                                        const IDovinaPlatform& kit) {
    engine::HumanDescription out = description;
    // The whole description is swapped, not repaired: with a base model named "BaseModel", a
    // skeleton starting with "Armature" is dropped along with its human bones. The mask runs after
    // the swap, so it applies to the default as well.
    if (IsEmpty(out) || out.skeleton.front().name != kit.BaseModelName()) out = CreateDefaultHumanDesciption(kit);
    // Only the human mapping goes; the skeleton keeps the masked bones, as the bones below them
    // still need their parents.
    std::erase_if(out.human, [&](const engine::HumanBone& bone) {
        return std::find(maskedHumanBones.begin(), maskedHumanBones.end(), bone.humanName) != maskedHumanBones.end();
    });
    return out;
}

engine::HumanDescription DovinaAvatarMasking::GenerateTPoseFromRig(const engine::Animator& animator,
                                                                   const engine::HumanDescription& description,
                                                                   const IDovinaPlatform& kit) {
    const bool isDefault = description.human.empty() && description.skeleton.empty();
    engine::HumanDescription out = isDefault ? CreateDefaultHumanDesciption(kit) : description;
    for (int b = 0; b < engine::HumanTrait::BoneCount; ++b) {
        const engine::Transform* bone = animator.GetBoneTransform(static_cast<engine::HumanBodyBones>(b));
        if (!bone) continue;
        const std::string& name = bone->GetObject().Name();
        auto it = std::find_if(out.skeleton.begin(), out.skeleton.end(), [&](const engine::SkeletonBone& s) { return s.name == name; });
        // Bones are matched by object name. A rig bone the skeleton does not list adds nothing,
        // and a matched one keeps its described scale.
        if (it == out.skeleton.end()) continue;
        it->position = bone->LocalPosition();
        it->rotation = bone->LocalRotation();
    }
    return out;
}

std::shared_ptr<engine::Avatar> DovinaAvatarMasking::BuildAvatar(const engine::HumanDescription& description) {
    return engine::Avatar::BuildHumanAvatar(MASKED_AVATAR_NAME, description);
}

} // namespace qv
