/*
 * Writes the bound clip's blend-shape curves onto skinned renderers below this object, once per
 * pre-render pass while playing.
 */
#include "avatar/periphery/DovinaBlendShapeMaskGraph.h"

#include "engine/AnimationClip.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <string_view>

namespace qv {

// Time is not reset, so playing after a stop continues from where it was.
void DovinaBlendShapeMaskGraph::Play() {
    playing_ = true;
    ++playCount_;
}

void DovinaBlendShapeMaskGraph::Evaluate() {
    if (!clip_) return;
    constexpr std::string_view prefix = "blendShape.";
    const float time = clip_->LocalTime(time_);
    for (const engine::ClipCurve& curve : clip_->Curves()) {
        if (curve.property.compare(0, prefix.size(), prefix) != 0) continue;
        // An empty path means this object itself. Targets are looked up on every pass, so a
        // replaced renderer or mesh is picked up, and a curve whose object, mesh or shape is
        // absent is skipped.
        engine::Transform* at = curve.path.empty() ? &GetTransform() : GetTransform().Find(curve.path);
        auto* renderer = at ? at->GetObject().GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
        const engine::Mesh* mesh = renderer ? renderer->SharedMesh() : nullptr;
        if (mesh == nullptr) continue;
        const int index = mesh->GetBlendShapeIndex(std::string_view(curve.property).substr(prefix.size()));
        if (index >= 0) renderer->SetBlendShapeWeight(index, curve.curve.Evaluate(time));
    }
}

void DovinaBlendShapeMaskGraph::OnPreRender() {
    if (!playing_) return;
    time_ += engine::Time::DeltaTime();
    Evaluate();
}

} // namespace qv
