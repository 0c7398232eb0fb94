#pragma once
// What the avatar context drives of its modifier context (bone offsets, expressions, blend-shape
// followers, the body mask), in the order of its update cycle: restored early in each frame,
// begun, fed and executed inside a full update, executed with recording late in each frame. The
// modifier context implements it; DovinaContextParts makes it.
#include "avatar/context/DovinaDisposableScope.h"
#include "avatarclient/metadata/DovinaModifierExpression.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Renderer;
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class IDovinaModifierContext {
public:
    virtual ~IDovinaModifierContext() = default;
    // The scope of one full update's deformation pass; closing it ends the pass.
    virtual DovinaDisposableScope Begin(bool needBodyMask) = 0;
    virtual void Clear() = 0;
    virtual void ClearBaked() = 0;
    virtual void ClearRestore() = 0;
    // Puts back the local transforms recorded before the last expression offsets; nothing without.
    virtual void Restore() = 0;
    virtual DovinaDisposableScope Store(bool clear) = 0;
    virtual void Execute(bool storeLastTransform) = 0;
    // False when nothing was attached (a missing transform, an identity expression).
    virtual bool AttachTransform(engine::Transform* transform, const DovinaExpression& expression) = 0;
    virtual void RebuildBlendShapeExpressionCache(engine::Renderer* target) = 0;
    // Binds the expression evaluator to target with its own name-to-index map; an index from 10000
    // on stands for a shape no longer on target, whose weight is bakedBlendShapeWeights[index - 10000].
    virtual void BuildBlendShapeExpressionCache(engine::SkinnedMeshRenderer& target, const std::unordered_map<std::string, int>& blendShapeIndexMap,
                                                std::shared_ptr<const std::vector<float>> bakedBlendShapeWeights) = 0;
    // The body renderer shows another mesh: the follower table is sized for its shapes and the
    // evaluator bound to its indexes.
    virtual void BodyChanged() = 0;
};

} // namespace qv
