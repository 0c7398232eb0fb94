/*
 * Prepares a material with fixed colour and block size at Init, then blits the picture through it
 * with a weighted fade until Release drops it.
 */
#include "render/QuorvanePixelFadeRenderer.h"

#include "render/PostProcessingController.h"
#include "render/QuorvanePixelFade.h"

#include "engine/Color.h"
#include "engine/Material.h"

namespace qv {

QuorvanePixelFadeRenderer::~QuorvanePixelFadeRenderer() = default;

void QuorvanePixelFadeRenderer::Init() {
    pixelMat = PostProcessingController::GetQuorvanePPMaterial();
    pixelMat->EnableKeyword("FadeP_ON");
    pixelMat->DisableKeyword("FadeP_OFF");
    pixelMat->SetColor("_Color", engine::Color::White());
    pixelMat->SetFloat("_PixelSizeFar", 100.0f);
    PostProcessEffectRenderer::Init();
}

void QuorvanePixelFadeRenderer::Render(PostProcessRenderContext& context) {
    if (!pixelMat) return;
    const float fade = context.Parameter("fade", QuorvanePixelFade::DEFAULT_FADE);
    // The weight scales the distance from 1: weight 0.25 and fade 0 give 1 - 0.25 * 1 = 0.75,
    // weight 1 passes the fade on as it is.
    pixelMat->SetFloat("_Fade", 1.0f - context.weight * (1.0f - fade));
    BlitThrough(context, *pixelMat);
}

void QuorvanePixelFadeRenderer::Release() {
    pixelMat.reset();
    PostProcessEffectRenderer::Release();
}

} // namespace qv
