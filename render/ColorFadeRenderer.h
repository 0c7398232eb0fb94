#pragma once
// The stack's colour overlay: the picture mixed towards "color" ([r, g, b, a], black when absent)
// by the volume's weight, so a weight of 1 is the plain colour.
#include "render/PostProcessEffectRenderer.h"

#include <memory>

namespace qv {

class ColorFadeRenderer : public PostProcessEffectRenderer {
public:
    static constexpr const char* NAME = "ColorFade";

    ~ColorFadeRenderer() override;
    void Init() override;
    void Release() override;
    void Render(PostProcessRenderContext& context) override;

private:
    std::unique_ptr<engine::Material> fadeMat;
};

} // namespace qv
