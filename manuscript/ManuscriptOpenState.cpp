#include "manuscript/ManuscriptOpenState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"

#include "engine/Component.h"

namespace qv {

void ManuscriptOpenState::EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json&) {
    std::string id;
    if (jsonData.is_object() && jsonData.contains("id") && jsonData["id"].is_string()) id = jsonData["id"].get<std::string>();
    host->RoutineRunner()->StartRoutine(OpenRoutine(alive, std::move(promise), std::move(id)));
}

engine::Routine ManuscriptOpenState::OpenRoutine(std::shared_ptr<bool> stateAlive, StatePromise promise, std::string id) {
    Manuscript* manuscript = manager->GetManuscript(id);
    if (!manuscript) {
        Reject(promise, {{"status", "invalid"}});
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
    record->SetManuscriptActivatedCallback([owner, feed, promise, stateAlive](const engine::Json& instructions) mutable {
        if (!*stateAlive) return;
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
    if (!*stateAlive) co_return;
    host->CollectMemory();

    if (manager->ActivateManuscript(id, record)) {
        manager->LoadSupportData(id, record);
    } else {
        record->SetState(ManuscriptLoadingState::ManuscriptInactive);
        Reject(promise, {{"status", "invalid"}});
    }
}

} // namespace qv
