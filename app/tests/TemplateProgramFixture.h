#pragma once
// The program in-process with a copy of the shipped template "A Morning Visit" open in its edit
// state: the preview and capture cameras, the watermark, the host and the recording states, as the
// template's picture test and its benches use it.
#include "app/tests/StageProgramFixture.h"

#include "content/PlotContent.h"
#include "host/files/NormalFileWrapper.h"
#include "host/screen/ScreenPresenter.h"
#include "host/startup/ContentServiceProvider.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "manuscript/RenderTime.h"
#include "render/Watermark.h"

#include "engine/Camera.h"
#include "engine/Json.h"

#include <optional>
#include <string>

namespace qv::test {

class TemplateProgramFixture : public StageProgramFixture {
protected:
    // The program's stage at width x height. pageStarted: the page says it has started, so no
    // splash is drawn over the screen; presenter: the screen's picture goes to the page.
    void StartStage(const std::string& prefix, int width, int height, bool pageStarted, bool presenter) {
        MakeDataFolders(prefix);
        InstallServices();
        MakeStage();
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
        ConnectStage();
    }

    // The template's document under a new id (kept in `id`), written where the library lists it;
    // none when the catalogue has no template.
    std::optional<engine::Json> CopyTemplate() {
        auto* plot = dynamic_cast<PlotContent*>(ContentServiceProvider::ContentDatabase()->GetContentData("template.welcome"));
        std::optional<std::string> text = plot && plot->FilePath ? plot->FilePath->GetText() : std::nullopt;
        if (!text) return std::nullopt;
        return WriteCopy(engine::Json::parse(*text));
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
};

} // namespace qv::test
