#pragma once
// One of the stack's image filters of the global post-render material ("BlackAndWhite", "Sepia",
// "Bloom", "Sevents", "Vignette"), switched on by its keyword while its volume is active.
#include "render/PostProcessEffectRenderer.h"

#include <memory>
#include <string>

namespace qv {

class KeywordEffectRenderer : public PostProcessEffectRenderer {
public:
    explicit KeywordEffectRenderer(std::string keyword);

    ~KeywordEffectRenderer() override;
    void Init() override;
    void Release() override;
    void Render(PostProcessRenderContext& context) override;

private:
    std::string keyword;
    std::unique_ptr<engine::Material> material;
};

} // namespace qv
