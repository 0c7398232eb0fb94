#pragma once
// Records every blend-shape weight of a renderer and sets them back when closed.
#include "engine/Ref.h"
#include "engine/Renderer.h"

#include <vector>

namespace qv {

class BlendShapeStore {
public:
    explicit BlendShapeStore(engine::SkinnedMeshRenderer* skmr);
    BlendShapeStore(const BlendShapeStore&) = delete;
    BlendShapeStore& operator=(const BlendShapeStore&) = delete;
    ~BlendShapeStore() { Dispose(); }
    void Dispose();

private:
    engine::Ref<engine::SkinnedMeshRenderer> skmr;
    std::vector<float> oldBlendShapeValues;
    bool closed_ = false;
};

} // namespace qv
