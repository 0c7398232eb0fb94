/*
 * Forwards the timeline's requests to the current preview renderer, which is looked up on each
 * call and not kept, so a renderer that is replaced or gone leaves no stale pointer here.
 */
#include "render/TimelinePreviewRenderer.h"

#include "render/PreviewRenderer.h"
#include "render/TransitionOptions.h"

#include "engine/Camera.h"

namespace qv {

TimelinePreviewRenderer& TimelinePreviewRenderer::Shared() {
    static TimelinePreviewRenderer renderer;
    return renderer;
}

void TimelinePreviewRenderer::SetCameraAspect(AspectRatio aspectRatio) {
    if (PreviewRenderer* renderer = PreviewRenderer::Instance()) {
        renderer->SetFilmAspect(aspectRatio == AspectRatio::free ? 0.0f : PreviewRenderer::GetAspectRatio(aspectRatio));
    }
}

void TimelinePreviewRenderer::ResetPostProcessingFade() {
    if (PreviewRenderer* renderer = PreviewRenderer::Instance()) renderer->ResetPostprocessingFade();
}

void TimelinePreviewRenderer::ApplyClearColor() {
    if (PreviewRenderer* renderer = PreviewRenderer::Instance()) renderer->SetCameraBackgroundColor(PreviewRenderer::clearColor);
}

// Needs no renderer: the answer is built from the stored JSON alone, so it also works before a
// stage camera exists.
engine::Json TimelinePreviewRenderer::SerializeTransitionOptions(const engine::Json& transition, bool isIn) {
    return TransitionOptions(transition).SerializeToJObject(isIn);
}

} // namespace qv
