#pragma once
// What the level-of-detail manager needs of an avatar context besides its flags: where its head
// is, the renderers whose skinning it lightens, and its blend-shape mask. The avatar context
// implements it.
#include "avatar/periphery/DovinaLODFlags.h"

namespace engine {
class SkinnedMeshRenderer;
class Transform;
} // namespace engine

namespace qv {

class IDovinaLODManagedContext {
public:
    virtual ~IDovinaLODManagedContext() = default;
    // The same as the swing bones read (IDovinaLODContext), under the same name.
    virtual DovinaLODFlags LODFlags() const = 0;
    virtual void SetLODFlags(DovinaLODFlags flags) = 0;
    // The humanoid head bone of its animation component; null when there is none.
    virtual engine::Transform* LODHeadTransform() const = 0;
    virtual engine::SkinnedMeshRenderer* BodyRenderer() const = 0;
    // The renderer of the merged mesh; null before the first merge.
    virtual engine::SkinnedMeshRenderer* CombinedRenderer() const = 0;
    virtual void AttachBlendShapeMask() = 0;
    virtual void DetachBlendShapeMask() = 0;
};

} // namespace qv
