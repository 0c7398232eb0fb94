#include "manuscript/ManuscriptOpenState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"

#include "engine/Component.h"
#include "engine/Log.h"

namespace qv {

void ManuscriptOpenState::EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json&) {
    std::string id;
    if (jsonData.is_object() && jsonData.contains("id") && jsonData["id"].is_string()) id = jsonData["id"].get<std::string>();
    visit = std::make_shared<bool>(true);
    opening = promise;
    activated = std::make_shared<bool>(false);
    host->RoutineRunner()->StartRoutine(OpenRoutine(visit, std::move(promise), std::move(id)));
}

void ManuscriptOpenState::ExitState() {
    *visit = false;
    // Closed while it loaded: the load is given up and its activation never comes.
    if (!*activated && opening && !opening->IsResolved()) Reject(opening, {{"status", "invalid"}});
    opening.reset();
}

engine::Routine ManuscriptOpenState::OpenRoutine(std::shared_ptr<bool> stateAlive, StatePromise promise, std::string id) {
    Manuscript* manuscript = manager->GetManuscript(id);
    if (!manuscript) {
        Reject(promise, {{"status", "invalid"}});
        CloseFailedOpen(stateAlive);
        co_return;
    }
    // A record of an earlier visit may still be held by the manuscript's content loads.
    if (loadState && manuscript->GetLoadState() == loadState.get()) manuscript->SetLoadState(nullptr);
    loadState = std::make_unique<ManuscriptLoadState>(id, manuscript);
    manuscript->SetLoadState(loadState.get());
    ManuscriptLoadState* record = loadState.get();

    host->RaiseAudioSessionChanged("playback");
    IManuscriptStateHost* owner = host;
    ChangeManuscriptStateFn feed = changeState;
    record->SetManuscriptActivatedCallback([owner, feed, promise, stateAlive, opened = activated](const engine::Json& instructions) mutable {
        if (!*stateAlive) {
            Reject(promise, {{"status", "invalid"}});
            return;
        }
        *opened = true;
        owner->ClearPreviewTexture();
        owner->TogglePreview(true);
        owner->SetPreviewActive(true);
        if (feed) feed(ManuscriptAction::Edit, std::nullopt, engine::Json::object(), engine::Json::array());
        Resolve(promise, instructions);
    });

    // {done, total, id}: the page shows how far a long film has come.
    record->SetProgressCallback([owner, stateAlive, id](std::int32_t done, std::int32_t total) {
        if (*stateAlive) owner->RaisePageEvent("ManuscriptOpenProgress", engine::Json::array({done, total, id}));
    });

    engine::Routine unload = host->UnloadUnusedAssets();
    co_await unload;
    if (!*stateAlive) {
        // Closed while the assets went: nothing is activated for a session that has ended.
        if (manuscript == manager->GetManuscript(id) && manuscript->GetLoadState() == record) manuscript->SetLoadState(nullptr);
        Reject(promise, {{"status", "invalid"}});
        co_return;
    }
    host->CollectMemory();

    if (manager->ActivateManuscript(id, record)) {
        manager->LoadSupportData(id, record);
    } else {
        record->SetState(ManuscriptLoadingState::ManuscriptInactive);
        Reject(promise, {{"status", "invalid"}});
        CloseFailedOpen(stateAlive);
    }
}

// A session whose manuscript never opened holds nothing the page could go on with, and the next
// open would wait for it: it ends at once through the Close state.
void ManuscriptOpenState::CloseFailedOpen(const std::shared_ptr<bool>& stateAlive) {
    if (!*stateAlive) return;
    engine::Log::Info("The manuscript did not open; its session ends");
    Feed(ManuscriptAction::Close);
}

} // namespace qv
