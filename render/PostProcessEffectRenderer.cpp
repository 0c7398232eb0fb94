/*
 * Offers effects a shared blit that does nothing unless the context has both a source and a
 * destination, so an incomplete context is skipped.
 */
#include "render/PostProcessEffectRenderer.h"

#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/Texture.h"

namespace qv {

void PostProcessEffectRenderer::BlitThrough(PostProcessRenderContext& context, engine::Material& material) {
    if (context.source && context.destination) engine::Graphics::Blit(context.source, context.destination, material);
}

} // namespace qv
