#pragma once
// Poses an avatar for measuring within one frame: its root at the origin, the modifier
// bookkeeping put aside, the animation evaluated even off screen, the body in the base model's
// pose or in its current animation state, the modifications applied. Dispose (or the destructor)
// gives back the culling mode, the bookkeeping, the root and the recorded bones. It also finds
// the posed humanoid bones and skins single base-body vertices by them. Main thread only.
#include "avatar/context/DovinaDisposableScope.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {
class Transform;
}

namespace qv {

class DovinaContext;

class DovinaDeformationSnapshot {
public:
    // Base-body vertices that measurements read.
    enum class HumanVertex : std::uint16_t { RightFoot = 4883, LeftFoot = 7751, Head = 1624, LeftHand = 7118, RightHand = 5538 };

    DovinaDeformationSnapshot(DovinaContext& context, bool withAnimation);
    ~DovinaDeformationSnapshot() { Dispose(); }
    DovinaDeformationSnapshot(const DovinaDeformationSnapshot&) = delete;
    DovinaDeformationSnapshot& operator=(const DovinaDeformationSnapshot&) = delete;

    // The animation rig's bone, else the avatar's bone of the bone's human name (any case); null
    // when neither has it (logged).
    engine::Transform* GetTransform(engine::HumanBodyBones bone) const;
    // Base-body vertex index skinned by the body's bones as they stand now; none for an index the
    // base body lacks.
    std::optional<engine::Vector3> GetVertex(std::int32_t vertexIndex);
    std::optional<engine::Vector3> GetVertex(HumanVertex vertex) { return GetVertex(static_cast<std::int32_t>(vertex)); }
    // Head height minus right-foot height; none when the base body lacks either vertex.
    std::optional<float> GetHeight();
    void Dispose();

private:
    engine::Ref<DovinaContext> _context;
    engine::Ref<engine::Animator> _animator;
    engine::AnimatorCullingMode _oldCullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
    DovinaDisposableScope _rootBoneStore;
    DovinaDisposableScope _modifierStore;
    DovinaDisposableScope _clothScope;
    bool disposed_ = false;
    // The base body's skinning data, read on the first GetVertex of this snapshot; kept per
    // snapshot because the kit's base body can be replaced between snapshots.
    bool baseRead_ = false;
    std::vector<engine::Vector3> _baseModelVertices;
    std::vector<engine::BoneWeight> _baseModelBoneWeights;
    std::vector<engine::Matrix4x4> _baseModelBindPoses;
};

} // namespace qv
