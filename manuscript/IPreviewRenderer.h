#pragma once
// What the timeline asks of the preview renderer; the renderer provides it at start-up.
#include "host/screen/AspectRatio.h"

#include "engine/Json.h"

namespace qv {

class IPreviewRenderer {
public:
    virtual ~IPreviewRenderer() = default;
    // The preview camera's aspect for a film ratio.
    virtual void SetCameraAspect(AspectRatio aspectRatio) = 0;
    virtual void ResetPostProcessingFade() = 0;
    // The preview camera's background becomes the renderer's clear colour.
    virtual void ApplyClearColor() = 0;
    // The page's options object for an instruction's in or out transition parameter.
    virtual engine::Json SerializeTransitionOptions(const engine::Json& transition, bool isIn) = 0;

    static IPreviewRenderer* Current();
    static void Provide(IPreviewRenderer* renderer);
};

} // namespace qv
