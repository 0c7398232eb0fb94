/*
 * Builds a scene with a preview camera, sets its post-processing material and runs one frame, so a
 * test starts from a stepped scene and moves time on through Step.
 */
#pragma once
// A scene with a frame loop and the preview camera the creator's stage is built on.
#include "render/PreviewRenderer.h"
#include "render/ShaderLibrary.h"

#include "engine/Camera.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv::creatortest {

struct PreviewScene {
    engine::Scene scene;
    // Members initialise in declaration order, so the scene must stay above the loop and the loop
    // above the stepper.
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    ShaderLibrary library;
    engine::Object* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    PreviewRenderer* preview = nullptr;

    PreviewScene() {
        cameraObject = scene.CreateObject("PreviewCamera");
        camera = cameraObject->AddComponent<engine::Camera>();
        preview = cameraObject->AddComponent<PreviewRenderer>();
        preview->SetPostProcessingMaterial(PreviewRenderer::CreatePostProcessingMaterial(*library.GetShader("PreviewBlit")));
        Step();
    }

    void Step(int frames = 1) { stepper.Step(frames); }
};

} // namespace qv::creatortest
