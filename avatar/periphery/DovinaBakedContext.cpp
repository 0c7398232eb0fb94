/*
 * Brackets each full context update with the combiner: the start restores the separate renderers,
 * the end merges them again. The remaining methods answer the combiner's and the level-of-detail
 * manager's questions from the avatar's own state, such as renderers, bones, shape names and the
 * head bone. The combiner is made by the first update, so code reached earlier must cope with it
 * being null.
 */
#include "avatar/periphery/DovinaBakedContext.h"

#include "avatar/body/DovinaBaseModel.h"
#include "avatar/periphery/DovinaBlendShapeMask.h"
#include "avatar/periphery/DovinaContextLODManager.h"
#include "avatar/context/IDovinaModifierContext.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

namespace qv {

DovinaBakedContext::~DovinaBakedContext() = default;

void DovinaBakedContext::OnBeginContextUpdate() {
    // Creation and registration share this branch, so the context is added to the manager once,
    // however many updates follow.
    if (!_combiner) {
        _combiner = std::make_unique<DovinaContextCombiner>(this);
        DovinaContextLODManager::Add(this);
    }
    _combiner->Restore();
}

void DovinaBakedContext::OnEndContextUpdate() {
    if (_combiner) _combiner->Execute();
}

// Leaves the manager before the combiner is disposed, so the manager no longer lists this context
// when its merged renderer goes. A context destroyed before its first update has no combiner to
// dispose.
void DovinaBakedContext::OnDestroy() {
    DovinaContext::OnDestroy();
    DovinaContextLODManager::Remove(this);
    if (_combiner) _combiner->Dispose();
}

engine::Transform* DovinaBakedContext::ContextTransform() const { return &GetTransform(); }

engine::SkinnedMeshRenderer* DovinaBakedContext::BodyRenderer() const { return const_cast<DovinaBakedContext*>(this)->Renderer(); }

// Gives at most one renderer per deformable. Null deformables, those without an owner and owners
// without a skinned renderer are left out, so positions here do not match those in Deformables().
std::vector<engine::SkinnedMeshRenderer*> DovinaBakedContext::WornItemRenderers() const {
    std::vector<engine::SkinnedMeshRenderer*> out;
    for (IDovinaDeformable* deformable : Deformables()) {
        engine::Object* owner = deformable ? deformable->Owner() : nullptr;
        if (!owner) continue;
        if (auto* r = owner->GetComponentInChildren<engine::SkinnedMeshRenderer>(true)) out.push_back(r);
    }
    return out;
}

std::vector<engine::Transform*> DovinaBakedContext::BodyBones() const { return const_cast<DovinaBakedContext*>(this)->Bones(); }

const std::vector<std::string>& DovinaBakedContext::BaseModelBlendShapeNames() const {
    // The result is a reference, so the empty list has to outlive the call.
    static const std::vector<std::string> none;
    return BaseModel() ? BaseModel()->BlendShapeNames() : none;
}

bool DovinaBakedContext::IsFacialExpression(const std::string& blendShapeName) const {
    if (!BaseModel()) return false;
    // The combiner asks by the mesh's full shape name; the facial table is keyed by short names.
    const auto& names = BaseModel()->BlendShapeNames();
    for (const auto& [shortName, index] : BaseModel()->FacialBlendShapeIndexes()) {
        if (shortName == blendShapeName) return true;
        // The index is checked before use because the table may hold one outside the name list.
        // With "smile" at 2 and names[2] equal to "Face.smile", both names match; with "smile" at
        // -1 only the short one does.
        if (index >= 0 && static_cast<std::size_t>(index) < names.size() && names[static_cast<std::size_t>(index)] == blendShapeName) return true;
    }
    return false;
}

void DovinaBakedContext::BuildExpressionCache(engine::SkinnedMeshRenderer& renderer, const std::unordered_map<std::string, int>& indexes,
                                              const std::vector<float>& weights) {
    // The merged renderer numbers its shapes its own way; the rest are read from the weights.
    if (IDovinaModifierContext* modifiers = ModifierContext()) {
        // The weights are copied into shared storage, so the modifier context may keep them after
        // the caller's vector is gone.
        modifiers->BuildBlendShapeExpressionCache(renderer, indexes, std::make_shared<const std::vector<float>>(weights));
    }
}

void DovinaBakedContext::RebuildBodyExpressionCache() {
    if (IDovinaModifierContext* modifiers = ModifierContext()) modifiers->RebuildBlendShapeExpressionCache(BodyRenderer());
}

engine::Transform* DovinaBakedContext::LODHeadTransform() const {
    engine::Animator* animator = AnimationComponent();
    return animator ? animator->GetBoneTransform(engine::HumanBodyBones::Head) : nullptr;
}

void DovinaBakedContext::AttachBlendShapeMask() { DovinaBlendShapeMask::Attach(*this); }

void DovinaBakedContext::DetachBlendShapeMask() { DovinaBlendShapeMask::Detach(*this); }

engine::SkinnedMeshRenderer* DovinaBakedContext::CombinedRenderer() const {
    return _combiner ? _combiner->CombinedRenderer() : nullptr;
}

} // namespace qv
