#pragma once
// Test and bench support: the preview controller's side of a recording, over two renderers.
#include "app/ProgramServices.h"
#include "render/CaptureRenderer.h"
#include "render/IRecordingPreview.h"
#include "render/PreviewRenderer.h"
#include "render/ShaderLibrary.h"

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv::test {

class StagePreview : public IRecordingPreview {
public:
    PreviewRenderer* preview = nullptr;
    CaptureRenderer* capture = nullptr;
    PreviewRenderer* active = nullptr;
    bool display = true;
    bool manual = false;

    // The program's preview camera with its text plates and the capture camera, both finishing
    // through the preview blit; the preview is the active renderer.
    void CreateCameras(engine::Scene& scene, ShaderLibrary& shaders, ProgramServices& services) {
        engine::Object* previewObject = scene.CreateObject("PreviewCamera");
        previewObject->AddComponent<engine::Camera>();
        preview = previewObject->AddComponent<PreviewRenderer>();
        preview->SetPostProcessingMaterial(PreviewRenderer::CreatePostProcessingMaterial(*shaders.GetShader("PreviewBlit")));
        services.InstallTextPlates(previewObject->GetTransform());
        engine::Object* captureObject = scene.CreateObject("CaptureCamera");
        captureObject->AddComponent<engine::Camera>();
        capture = captureObject->AddComponent<CaptureRenderer>();
        capture->SetPostProcessingMaterial(preview->SharedPostProcessingMaterial());
        active = preview;
    }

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
