/*
 * Keeps one material from Init to Release and blits the picture through it, after folding the
 * volume's weight into the fade value the shader reads.
 */
#include "render/QuorvaneBlurFadeRenderer.h"

#include "render/PostProcessingController.h"
#include "render/QuorvaneBlurFade.h"

#include "engine/Material.h"

namespace qv {

QuorvaneBlurFadeRenderer::~QuorvaneBlurFadeRenderer() = default;

void QuorvaneBlurFadeRenderer::Init() {
    blurMat = PostProcessingController::GetQuorvanePPMaterial();
    blurMat->EnableKeyword("FadeBl_ON");
    blurMat->DisableKeyword("FadeBl_OFF");
    PostProcessEffectRenderer::Init();
}

void QuorvaneBlurFadeRenderer::Render(PostProcessRenderContext& context) {
    if (!blurMat) return;
    // A partly weighted volume moves the fade that far from untouched.
    const float fade = context.Parameter("fade", QuorvaneBlurFade::DEFAULT_FADE);
    // With weight 0.5 and fade 0.2 the shader gets 1 - 0.5 * 0.8 = 0.6; weight 0 gives 1 whatever
    // the fade.
    blurMat->SetFloat("_Fade", 1.0f - context.weight * (1.0f - fade));
    BlitThrough(context, *blurMat);
}

void QuorvaneBlurFadeRenderer::Release() {
    blurMat.reset();
    PostProcessEffectRenderer::Release();
}

} // namespace qv
