#pragma once
// The stage the preview controller sets up: a "PreviewCamera" object with the preview renderer on
// its post-processing material and, when asked for, a "CaptureCamera" beside it sharing that
// material. No test framework here, so the benchmarks film the same stage.
#include "render/CaptureRenderer.h"
#include "render/PreviewRenderer.h"

#include "render/ShaderLibrary.h"

#include "engine/Camera.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv::rendertest {

// The cameras on a scene someone else owns.
struct StageCameras {
    engine::Object* previewObject = nullptr;
    engine::Camera* camera = nullptr;
    PreviewRenderer* preview = nullptr;
    engine::Object* captureObject = nullptr;
    engine::Camera* captureCamera = nullptr;
    CaptureRenderer* capture = nullptr;

    void AddPreviewCamera(engine::Scene& scene, const ShaderLibrary& library) {
        previewObject = scene.CreateObject("PreviewCamera");
        camera = previewObject->AddComponent<engine::Camera>();
        preview = previewObject->AddComponent<PreviewRenderer>();
        preview->SetPostProcessingMaterial(PreviewRenderer::CreatePostProcessingMaterial(*library.GetShader("PreviewBlit")));
    }

    void AddCaptureCamera(engine::Scene& scene) {
        captureObject = scene.CreateObject("CaptureCamera");
        captureCamera = captureObject->AddComponent<engine::Camera>();
        capture = captureObject->AddComponent<CaptureRenderer>();
        capture->SetPostProcessingMaterial(preview->SharedPostProcessingMaterial());
    }
};

// A scene of its own with a frame loop that renders every enabled camera, the preview camera on it.
struct Stage : StageCameras {
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    ShaderLibrary library;

    Stage() {
        loop.SetRenderCallback([] { engine::Camera::RenderAll(); });
        AddPreviewCamera(scene, library);
    }

    void AddCapture() { AddCaptureCamera(scene); }

    void Step(int frames = 1) { stepper.Step(frames); }

    // Starts the components, then renders the preview at the size for a few frames.
    void RunPreview(int width, int height, int frames = 2) {
        Step();
        preview->Initialize(width, height);
        preview->TogglePreview(true);
        Step(frames);
    }
};

} // namespace qv::rendertest
