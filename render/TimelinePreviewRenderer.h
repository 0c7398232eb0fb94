#pragma once
// What the manuscript's timeline asks of the preview renderer, answered over the renderer of the
// stage camera (PreviewRenderer::Instance) at each call; without one the calls change nothing.
// The program provides it to the timeline at start-up.
#include "manuscript/IPreviewRenderer.h"

namespace qv {

class TimelinePreviewRenderer : public IPreviewRenderer {
public:
    static TimelinePreviewRenderer& Shared();

    // A free ratio follows the picture's own shape; the others are forced.
    void SetCameraAspect(AspectRatio aspectRatio) override;
    void ResetPostProcessingFade() override;
    void ApplyClearColor() override;
    engine::Json SerializeTransitionOptions(const engine::Json& transition, bool isIn) override;
};

} // namespace qv
