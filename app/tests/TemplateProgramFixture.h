#pragma once
// The program in-process with a copy of the shipped template "A Morning Visit" open in its edit
// state: the preview and capture cameras, the watermark, the host and the recording states, as the
// template's picture test and its benches use it.
#include "app/tests/PageHost.h"
#include "app/tests/ProgramFixture.h"
#include "app/tests/StagePreview.h"

#include "content/PlotContent.h"
#include "host/files/NormalFileWrapper.h"
#include "host/screen/ScreenPresenter.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/ContentServiceProvider.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "manuscript/RenderTime.h"
#include "render/IRecordingPreview.h"
#include "render/RecordingStates.h"
#include "render/RenderCaptureStorage.h"
#include "render/ShaderLibrary.h"
#include "render/Watermark.h"

#include "engine/Camera.h"
#include "engine/Guid.h"
#include "engine/Json.h"
#include "engine/Time.h"

#include <memory>
#include <optional>
#include <string>

namespace qv::test {

class TemplateProgramFixture : public ProgramFixture {
protected:
    struct Runner : engine::Component {};

    // The program's stage at width x height. pageStarted: the page says it has started, so no
    // splash is drawn over the screen; presenter: the screen's picture goes to the page.
    void StartStage(const std::string& prefix, int width, int height, bool pageStarted, bool presenter) {
        MakeDataFolders(prefix);
        InstallServices();
        UserInterface::AddPreviewController = nullptr;
        UserInterface::AddManuscriptController = nullptr;
        CaptureRenderingService::ProvidePreviewCaptureStorage(&captures);
        stage.CreateCameras(scene, shaders, *services);
        Watermark::CreateIn(scene)->SetActive(true);
        loop.SetRenderCallback([this] {
            engine::Camera::RenderAll();
            if (!stage.manual) RenderTime::UpdateCurrentTimeMS(engine::Time::DeltaTime());
        });
        StartHost(false);
        OpenPage(*mainView);
        if (pageStarted) ui->OnUIInitialized();
        if (presenter) scene.CreateObject("Presenter")->AddComponent<ScreenPresenter>();
        stage.preview->Initialize(width / 4, height / 4);
        stage.preview->TogglePreview(true);
        stage.capture->Initialize(width, height);
        Frame();
        host.runner = scene.CreateObject("Controller")->AddComponent<Runner>();
        host.view = mainView;
        host.stage = &stage;
        RecordingStates::Install([this] { return static_cast<IRecordingPreview*>(&stage); });
        manager = scene.CreateObject("Library")->AddComponent<ManuscriptManager>();
        manager->ConnectChangeHandlers();
    }

    // The template's document under a new id (kept in `id`), written where the library lists it;
    // none when the catalogue has no template.
    std::optional<engine::Json> CopyTemplate() {
        auto* plot = dynamic_cast<PlotContent*>(ContentServiceProvider::ContentDatabase()->GetContentData("template.welcome"));
        std::optional<std::string> text = plot && plot->FilePath ? plot->FilePath->GetText() : std::nullopt;
        if (!text) return std::nullopt;
        engine::Json document = engine::Json::parse(*text);
        id = engine::Guid::NewGuid().ToString('D');
        document.erase("id");
        engine::Json ordered = {{"id", id}};
        for (auto& [key, value] : document.items()) ordered[key] = value;
        WriteDocument(id, ordered);
        return ordered;
    }

    // Lists the library and opens the copy through the state machine; true once it is ready to play.
    bool OpenCopy() {
        store = std::make_unique<NormalFileWrapper>((root / "store").string());
        bool listed = false;
        manager->ListManuscripts(store.get(), nullptr, nullptr, [&](const engine::Json&) { listed = true; });
        if (!Until([&] { return listed && manager->GetManuscript(id) && manager->GetManuscript(id)->IsCreated; })) return false;
        machine = std::make_unique<ManuscriptStateMachine>();
        JSPromise open(mainView->GetUIViewWrapper());
        machine->Build(&host, manager, [this](ManuscriptAction a, StatePromise p, const engine::Json& j, const engine::Json& args) {
            machine->ChangeManuscriptState(a, std::move(p), j, args);
        }, open, {{"id", id}});
        if (!Until([&] { return open.IsResolved(); })) return false;
        Manuscript* m = manager->GetActiveManuscript();
        if (!m || !Until([&] { return !m->IsUpdating && !m->IsAnyInstructionDoingAsynchronousWork() && m->GetPlayTimeMS() > 0; })) {
            return false;
        }
        for (int i = 0; i < 10; ++i) Frame();
        return true;
    }

    void TearDown() override {
        RecordingStates::Uninstall();
        if (CaptureRenderingService::GetCaptureStorage() == &captures) CaptureRenderingService::ProvidePreviewCaptureStorage(nullptr);
        machine.reset();
        ProgramFixture::TearDown();
        engine::Time::SetCaptureDeltaTime(0.0f);
    }

    ShaderLibrary shaders;
    RenderCaptureStorage captures;
    StagePreview stage;
    PageHost host;
    ManuscriptManager* manager = nullptr;
    std::unique_ptr<NormalFileWrapper> store;
    std::unique_ptr<ManuscriptStateMachine> machine;
    std::string id;
};

} // namespace qv::test
