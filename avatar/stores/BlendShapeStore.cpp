/*
 * Snapshots blend-shape weights at construction and writes them back once, on the first Dispose. A
 * null renderer or one without a mesh leaves the list empty, so closing then sets nothing.
 */
#include "avatar/stores/BlendShapeStore.h"

#include "engine/Mesh.h"

namespace qv {

BlendShapeStore::BlendShapeStore(engine::SkinnedMeshRenderer* renderer) : skmr(renderer) {
    const engine::Mesh* mesh = renderer ? renderer->SharedMesh() : nullptr;
    if (mesh == nullptr) return;
    oldBlendShapeValues.resize(static_cast<std::size_t>(mesh->BlendShapeCount()));
    for (std::size_t i = 0; i < oldBlendShapeValues.size(); ++i) oldBlendShapeValues[i] = renderer->GetBlendShapeWeight(static_cast<int>(i));
}

void BlendShapeStore::Dispose() {
    if (closed_) return;
    closed_ = true;
    engine::SkinnedMeshRenderer* renderer = skmr.Get();
    if (renderer == nullptr) return;
    // The index is the blend-shape number, so weights return in recorded order.
    for (std::size_t i = 0; i < oldBlendShapeValues.size(); ++i) renderer->SetBlendShapeWeight(static_cast<int>(i), oldBlendShapeValues[i]);
}

} // namespace qv
