#pragma once
// What the mesh combiner needs of an avatar context: its body and worn-item renderers, its
// animation component and bones, its registry switch, the base model's blend-shape names and the
// modifier context's expression cache. The avatar context implements it.
#include "avatar/context/DovinaDisposableScope.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Animator;
class SkinnedMeshRenderer;
class Transform;
} // namespace engine

namespace qv {

class IDovinaCombinerContext {
public:
    virtual ~IDovinaCombinerContext() = default;
    virtual engine::Transform* ContextTransform() const = 0;
    virtual engine::SkinnedMeshRenderer* BodyRenderer() const = 0;
    // The renderers of the worn items among its deformables, in set order.
    virtual std::vector<engine::SkinnedMeshRenderer*> WornItemRenderers() const = 0;
    virtual engine::Animator* AnimationComponent() const = 0;
    // Every body bone to the reference pose until the scope closes.
    virtual DovinaDisposableScope StoreBodyBones() = 0;
    virtual std::vector<engine::Transform*> BodyBones() const = 0;
    // Off: the context leaves the initializer's registry until switched on again.
    virtual void SetContextEnabled(bool enabled) = 0;
    virtual const std::vector<std::string>& BaseModelBlendShapeNames() const = 0;
    virtual bool IsFacialExpression(const std::string& blendShapeName) const = 0;
    // Names to shape indexes on the renderer; an index from 10000 on is a body shape (index - 10000)
    // baked into the positions, whose weight is weights[index - 10000].
    virtual void BuildExpressionCache(engine::SkinnedMeshRenderer& renderer, const std::unordered_map<std::string, int>& indexes,
                                      const std::vector<float>& weights) = 0;
    virtual void RebuildBodyExpressionCache() = 0;
    virtual void SetCombinedRenderer(engine::SkinnedMeshRenderer* renderer) = 0;
};

} // namespace qv
