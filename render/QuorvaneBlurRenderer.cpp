/*
 * Turns the blur keyword on in a material at Init and blits the picture through it until Release
 * drops it; Render sets no parameter, so the volume's weight plays no part here.
 */
#include "render/QuorvaneBlurRenderer.h"

#include "render/PostProcessingController.h"

#include "engine/Material.h"

namespace qv {

QuorvaneBlurRenderer::~QuorvaneBlurRenderer() = default;

void QuorvaneBlurRenderer::Init() {
    postProcessMaterial = PostProcessingController::GetQuorvanePPMaterial();
    postProcessMaterial->DisableKeyword("Blur_OFF");
    postProcessMaterial->EnableKeyword("Blur_ON");
    PostProcessEffectRenderer::Init();
}

void QuorvaneBlurRenderer::Render(PostProcessRenderContext& context) {
    if (postProcessMaterial) BlitThrough(context, *postProcessMaterial);
}

void QuorvaneBlurRenderer::Release() {
    postProcessMaterial.reset();
    PostProcessEffectRenderer::Release();
}

} // namespace qv
