#pragma once
// An effect of the post-processing stack: made and initialised when a volume first uses it,
// rendered once per frame per volume that holds it, released with the stack.
#include "render/PostProcessRenderContext.h"

#include <memory>

namespace engine {
class Material;
}

namespace qv {

class PostProcessEffectRenderer {
public:
    virtual ~PostProcessEffectRenderer() = default;
    virtual void Init() {}
    virtual void Release() {}
    virtual void Render(PostProcessRenderContext& context) = 0;

protected:
    // Blits the context's source into its destination through the material.
    static void BlitThrough(PostProcessRenderContext& context, engine::Material& material);
};

} // namespace qv
