#pragma once
// The blend-shape weights of a skinned renderer as the morph channels drive them. The renderer is
// held weakly: once it is destroyed the channels leave the shapes alone.
#include "animation/IBlendShapeMesh.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"

namespace qv {

class SkinnedMeshBlendShapes : public IBlendShapeMesh {
public:
    explicit SkinnedMeshBlendShapes(engine::SkinnedMeshRenderer* renderer) : renderer(renderer) {}

    bool Exists() const override { return renderer.Get() != nullptr; }
    float GetBlendShapeWeight(int index) const override {
        auto* r = renderer.Get();
        return r != nullptr ? r->GetBlendShapeWeight(index) : 0.0f;
    }
    void SetBlendShapeWeight(int index, float weight) override {
        if (auto* r = renderer.Get()) r->SetBlendShapeWeight(index, weight);
    }
    engine::SkinnedMeshRenderer* Renderer() const { return renderer.Get(); }

private:
    engine::Ref<engine::SkinnedMeshRenderer> renderer;
};

} // namespace qv
