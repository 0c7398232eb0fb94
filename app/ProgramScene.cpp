#include "app/ProgramScene.h"

#include "app/ProgramServices.h"

#include "host/screen/ScreenPresenter.h"
#include "host/startup/MainView.h"
#include "host/startup/ModalView.h"
#include "host/startup/UserInterface.h"
#include "render/AudioGenerator.h"
#include "render/CaptureRenderer.h"
#include "render/PreviewRenderer.h"
#include "render/Watermark.h"

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv {

UserInterface* ProgramScene::Build(engine::Scene& scene, ProgramServices& services) {
    // The stage camera and the off-screen capture camera exist from scene load; the preview
    // controller sizes them and gives them their material.
    engine::Object* previewCamera = scene.CreateObject("PreviewCamera");
    previewCamera->AddComponent<engine::Camera>();
    previewCamera->AddComponent<PreviewRenderer>();
    previewCamera->AddComponent<AudioGenerator>();
    engine::Object* captureCamera = scene.CreateObject("CaptureCamera");
    captureCamera->AddComponent<engine::Camera>();
    captureCamera->AddComponent<CaptureRenderer>();
    Watermark::CreateIn(scene);
    // Text plates show on one picture in front of the stage camera.
    services.InstallTextPlates(previewCamera->GetTransform());

    // What is drawn on the screen goes to the page's canvas.
    engine::Object* uiCamera = scene.CreateObject("UICamera");
    // The host camera draws no object: it clears the screen after the other cameras, and the
    // preview controller copies the film's picture onto it.
    auto* hostCamera = uiCamera->AddComponent<engine::Camera>();
    hostCamera->SetCullingMask(0);
    hostCamera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    hostCamera->SetBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
    hostCamera->SetDepth(100.0f);
    uiCamera->AddComponent<ScreenPresenter>();
    scene.CreateObject("MainView")->AddComponent<MainView>();
    scene.CreateObject("ModalView")->AddComponent<ModalView>();
    auto* ui = uiCamera->AddComponent<UserInterface>();
    services.Configure(*ui);
    return ui;
}

} // namespace qv
