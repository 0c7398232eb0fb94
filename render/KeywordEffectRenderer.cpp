/*
 * Draws a post-process pass through a material whose keyword is switched from _OFF to _ON; Init
 * must run before Render, which draws nothing without a material, and Release drops the material
 * again.
 */
#include "render/KeywordEffectRenderer.h"

#include "render/PostProcessingController.h"

#include "engine/Material.h"

namespace qv {

KeywordEffectRenderer::KeywordEffectRenderer(std::string keyword_) : keyword(std::move(keyword_)) {}

KeywordEffectRenderer::~KeywordEffectRenderer() = default;

void KeywordEffectRenderer::Init() {
    material = PostProcessingController::GetQuorvanePPMaterial();
    material->DisableKeyword(keyword + "_OFF");
    material->EnableKeyword(keyword + "_ON");
}

void KeywordEffectRenderer::Render(PostProcessRenderContext& context) {
    if (material) BlitThrough(context, *material);
}

void KeywordEffectRenderer::Release() { material.reset(); }

} // namespace qv
