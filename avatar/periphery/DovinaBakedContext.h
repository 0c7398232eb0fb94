#pragma once
// The avatar context for crowds: after every full update its body and worn items are merged into
// one skinned mesh with one renderer, and it is registered with the level-of-detail manager. At
// the start of each full update the separate renderers come back, so the update works on them.
// Main thread only.
#include "avatar/context/DovinaContext.h"
#include "avatar/periphery/DovinaContextCombiner.h"
#include "avatar/periphery/IDovinaCombinerContext.h"
#include "avatar/periphery/IDovinaLODManagedContext.h"

#include <memory>

namespace qv {

class DovinaBakedContext : public DovinaContext, public IDovinaCombinerContext, public IDovinaLODManagedContext {
public:
    ~DovinaBakedContext() override;

    void OnBeginContextUpdate() override;
    void OnEndContextUpdate() override;
    void OnDestroy() override;

    // Null before the first full update.
    DovinaContextCombiner* Combiner() const { return _combiner.get(); }

    // ---- IDovinaCombinerContext ----
    engine::Transform* ContextTransform() const override;
    engine::SkinnedMeshRenderer* BodyRenderer() const override;
    std::vector<engine::SkinnedMeshRenderer*> WornItemRenderers() const override;
    engine::Animator* AnimationComponent() const override { return DovinaContext::AnimationComponent(); }
    DovinaDisposableScope StoreBodyBones() override { return StoreBones(); }
    std::vector<engine::Transform*> BodyBones() const override;
    void SetContextEnabled(bool enabled) override { SetEnabled(enabled); }
    const std::vector<std::string>& BaseModelBlendShapeNames() const override;
    bool IsFacialExpression(const std::string& blendShapeName) const override;
    // The modifier context rebuilds its expression cache for the merged renderer.
    void BuildExpressionCache(engine::SkinnedMeshRenderer& renderer, const std::unordered_map<std::string, int>& indexes,
                              const std::vector<float>& weights) override;
    void RebuildBodyExpressionCache() override;
    void SetCombinedRenderer(engine::SkinnedMeshRenderer* renderer) override { DovinaContext::SetCombinedRenderer(renderer); }

    // ---- IDovinaLODManagedContext ----
    DovinaLODFlags LODFlags() const override { return DovinaLodFlagses; }
    void SetLODFlags(DovinaLODFlags flags) override { DovinaLodFlagses = flags; }
    engine::Transform* LODHeadTransform() const override;
    // The merged renderer; null before the first merge.
    engine::SkinnedMeshRenderer* CombinedRenderer() const override;
    void AttachBlendShapeMask() override;
    void DetachBlendShapeMask() override;

private:
    std::unique_ptr<DovinaContextCombiner> _combiner;
};

} // namespace qv
