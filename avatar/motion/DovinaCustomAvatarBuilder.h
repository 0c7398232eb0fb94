#pragma once
// The humanoid description of the base body (which body bone plays each of the 55 human bones, the
// 106-bone reference skeleton, the rig settings), and the rig an avatar's animation component uses:
// the base model's own, or one built from the base model's bone positions moved by the avatar's
// body deformations. Main thread only.
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Avatar.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class IDovinaHumanoidContext;

class DovinaCustomAvatarBuilder {
public:
    static constexpr int HumanBoneCount = 55;
    static constexpr int SkeletonBoneCount = 106;
    static constexpr std::string_view DynamicAvatarName = "DOVINA Dynamic";

    // Paired by position.
    static const std::array<std::string_view, HumanBoneCount>& HumanBoneNames();
    static const std::array<std::string_view, HumanBoneCount>& HumanToBaseModelNames();

    // A new description each call, so a caller may change it.
    static engine::HumanDescription CreateDefaultHumanDescription();

    // Gives the context's animation component the base model's rig (no deformations) or a new rig
    // built for the deformations; true when the component's rig changed. Failures of the rig
    // building reach the caller.
    static bool EnsureAvatar(IDovinaHumanoidContext& context, const std::vector<DovinaMetadata::DeformationItem>* deformations);

    // The source of a skeleton table: the array's declaration with the bone count, then one line
    // per bone with its index, name, position, rotation and scale, floats suffixed with f.
    static std::string GenerateSkeletonBoneScript(const std::vector<engine::SkeletonBone>& bones);
};

} // namespace qv
