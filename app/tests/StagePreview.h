#pragma once
// Test and bench support: the preview controller's side of a recording, over two renderers.
#include "render/CaptureRenderer.h"
#include "render/IRecordingPreview.h"
#include "render/PreviewRenderer.h"

namespace qv::test {

class StagePreview : public IRecordingPreview {
public:
    PreviewRenderer* preview = nullptr;
    CaptureRenderer* capture = nullptr;
    PreviewRenderer* active = nullptr;
    bool display = true;
    bool manual = false;

    PreviewRenderer* ActiveScreenRenderer() override { return active; }
    PreviewRenderer* PreviewRenderingComponent() override { return preview; }
    CaptureRenderer* CaptureRenderingComponent() override { return capture; }
    void SetActiveRenderingComponent(PreviewRenderer* renderer) override { active = renderer; }
    void TogglePreviewRenderer(bool on) override {
        if (active) active->TogglePreview(on);
    }
    void TogglePreviewDisplay(bool on) override { display = on; }
    void ToggleManualTimeIncrements(bool on) override { manual = on; }
};

} // namespace qv::test
