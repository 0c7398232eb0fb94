#pragma once
// What the avatar context drives of its modifier context (bone offsets, expressions, blend-shape
// followers, the body mask), in the order of its update cycle: restored early in each frame,
// begun, fed and executed inside a full update, executed with recording late in each frame. The
// modifier context implements it; DovinaContextParts makes it.
#include "avatar/DovinaDisposableScope.h"
#include "avatarclient/DovinaModifierExpression.h"

namespace engine {
class Renderer;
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
};

} // namespace qv
