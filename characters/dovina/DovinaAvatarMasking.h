#pragma once
// Rebuilds a platform avatar's humanoid description for the film: without the masked human bones,
// its skeleton in the rig's current pose, on the kit's base model.
#include "engine/Avatar.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Animator;
}

namespace qv {

class IDovinaPlatform;

class DovinaAvatarMasking {
public:
    static constexpr const char* MASKED_AVATAR_NAME = "Masked dynamic avatar";

    // The description without the listed human bones; the kit's default (CreateDefaultHumanDesciption)
    // when it has no human bones or skeleton, or its first skeleton bone is not the base model.
    static engine::HumanDescription GetMaskedHumanDescription(const std::vector<std::string>& maskedHumanBones,
                                                              const engine::HumanDescription& description,
                                                              const IDovinaPlatform& kit);
    // The description whose skeleton bones take the local poses of the animator's human bones.
    static engine::HumanDescription GenerateTPoseFromRig(const engine::Animator& animator, const engine::HumanDescription& description,
                                                         const IDovinaPlatform& kit);
    static std::shared_ptr<engine::Avatar> BuildAvatar(const engine::HumanDescription& description);
    // The kit's default description with its first skeleton bone named after the base model, at scale 1.
    static engine::HumanDescription CreateDefaultHumanDesciption(const IDovinaPlatform& kit);

    static bool IsEmpty(const engine::HumanDescription& description);
};

} // namespace qv
