#pragma once
// Draws our own pixel fade: the picture turns into ever larger blocks as "fade" goes from 1 to 0.
#include "render/PostProcessEffectRenderer.h"

#include <memory>

namespace qv {

class QuorvanePixelFadeRenderer : public PostProcessEffectRenderer {
public:
    ~QuorvanePixelFadeRenderer() override;
    void Init() override;
    void Release() override;
    void Render(PostProcessRenderContext& context) override;
    engine::Material* Material() const { return pixelMat.get(); }

private:
    std::unique_ptr<engine::Material> pixelMat;
};

} // namespace qv
