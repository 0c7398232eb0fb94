#pragma once
// The program in-process with the test standing in for its preview and manuscript controllers: the
// stage's preview and capture cameras, the host, the recording states and the manuscript library,
// and manuscripts written where the library lists them and opened through the state machine.
#include "app/tests/PageHost.h"
#include "app/tests/ProgramFixture.h"
#include "app/tests/StagePreview.h"

#include "host/files/NormalFileWrapper.h"
#include "host/startup/CaptureRenderingService.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "render/IRecordingPreview.h"
#include "render/RecordingStates.h"
#include "render/RenderCaptureStorage.h"
#include "render/ShaderLibrary.h"

#include "engine/Guid.h"
#include "engine/Json.h"
#include "engine/Time.h"

#include <memory>
#include <string>

namespace qv::test {

class StageProgramFixture : public ProgramFixture {
protected:
    struct Runner : engine::Component {};

    // The controllers' parts are the test's: their factories go, the capture storage is the
    // test's, and the stage's cameras are made. After InstallServices.
    void MakeStage() {
        UserInterface::AddPreviewController = nullptr;
        UserInterface::AddManuscriptController = nullptr;
        CaptureRenderingService::ProvidePreviewCaptureStorage(&captures);
        stage.CreateCameras(scene, shaders, *services);
    }

    // The host over the stage, the recording states and the manuscript library. After the page
    // has opened.
    void ConnectStage() {
        host.runner = scene.CreateObject("Controller")->AddComponent<Runner>();
        host.view = mainView;
        host.stage = &stage;
        RecordingStates::Install([this] { return static_cast<IRecordingPreview*>(&stage); });
        manager = scene.CreateObject("Library")->AddComponent<ManuscriptManager>();
        manager->ConnectChangeHandlers();
    }

    // The document under a new id (kept in `id`), written where the library lists it.
    engine::Json WriteCopy(engine::Json document) {
        id = engine::Guid::NewGuid().ToString('D');
        // The header is read up to "contents": the id goes in front.
        document.erase("id");
        engine::Json ordered = {{"id", id}};
        for (auto& [key, value] : document.items()) ordered[key] = value;
        WriteDocument(id, ordered);
        return ordered;
    }

    void TearDown() override {
        RecordingStates::Uninstall();
        if (CaptureRenderingService::GetCaptureStorage() == &captures) CaptureRenderingService::ProvidePreviewCaptureStorage(nullptr);
        machine.reset();
        ProgramFixture::TearDown();
        engine::Time::SetCaptureDeltaTime(0.0f);
    }

    ShaderLibrary shaders;
    // The preview controller's storage, which the test stands in for.
    RenderCaptureStorage captures;
    StagePreview stage;
    PageHost host;
    ManuscriptManager* manager = nullptr;
    std::unique_ptr<NormalFileWrapper> store;
    std::unique_ptr<ManuscriptStateMachine> machine;
    std::string id;
};

} // namespace qv::test
