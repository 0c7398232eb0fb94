#pragma once
// Draws our own full blur through the global post-render material.
#include "render/PostProcessEffectRenderer.h"

#include <memory>

namespace qv {

class QuorvaneBlurRenderer : public PostProcessEffectRenderer {
public:
    ~QuorvaneBlurRenderer() override;
    void Init() override;
    void Release() override;
    void Render(PostProcessRenderContext& context) override;
    engine::Material* Material() const { return postProcessMaterial.get(); }

private:
    std::unique_ptr<engine::Material> postProcessMaterial;
};

} // namespace qv
