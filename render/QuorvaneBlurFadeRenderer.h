#pragma once
// Draws our own blur fade: the picture blurs as "fade" goes from 1 to 0.
#include "render/PostProcessEffectRenderer.h"

#include <memory>

namespace qv {

class QuorvaneBlurFadeRenderer : public PostProcessEffectRenderer {
public:
    ~QuorvaneBlurFadeRenderer() override;
    void Init() override;
    void Release() override;
    void Render(PostProcessRenderContext& context) override;
    engine::Material* Material() const { return blurMat.get(); }

private:
    std::unique_ptr<engine::Material> blurMat;
};

} // namespace qv
