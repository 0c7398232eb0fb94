/*
 * Runs the close as a routine spread over several frames, which EnterState merely starts. The
 * routine ends by feeding Terminal, also when there was nothing to unload, unless the state is
 * destroyed while it waits. After a wait it therefore looks at the shared flag before touching
 * members, and tests its manuscript reference again before using it.
 */
#include "manuscript/ManuscriptCloseState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "content/ManuscriptLoadState.h"
#include "manuscript/ManuscriptManager.h"

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "host/screen/AspectRatio.h"

#include <filesystem>

namespace qv {

void ManuscriptCloseState::EnterState(StatePromise promise, const engine::Json&, const engine::Json&) {
    host->RoutineRunner()->StartRoutine(CloseRoutine(alive, std::move(promise)));
}

engine::Routine ManuscriptCloseState::CloseRoutine(std::shared_ptr<bool> stateAlive, StatePromise promise) {
    engine::Ref<Manuscript> manuscript(manager->GetActiveManuscript());
    // A null load state marks a manuscript as already closed; the end of this routine sets it so.
    ManuscriptLoadState* loadState = manuscript ? manuscript->GetLoadState() : nullptr;
    if (manuscript) manuscript->ClearQueue();
    if (!manuscript || !loadState || loadState->IsManuscriptUnloaded()) {
        engine::Log::Info("Manuscript already unloaded");
        Reject(promise, engine::Json::object());
        if (manuscript) manuscript->SetLoadState(nullptr);
        Feed(ManuscriptAction::Terminal);
        co_return;
    }
    const std::string id = manuscript->ID;
    loadState->SetState(ManuscriptLoadingState::ManuscriptUnloading);

    // During an update an existing picture is kept. Without a picture on disk, one is still
    // captured.
    const bool keepsThumbnail = manuscript->IsUpdating && manuscript->ThumbnailPath && manuscript->ThumbnailPath->Exists();
    if (!keepsThumbnail && manuscript->IsActive && manuscript->IsValidAtIndex(manuscript->SelectedIndex)) {
        // Held by shared pointers because the capture may answer after the routine has stopped
        // waiting and its locals are gone.
        auto answered = std::make_shared<bool>(false);
        auto picture = std::make_shared<std::optional<std::string>>();
        host->CaptureThumbnail(AspectRatio::w16h9, thumbnailWidth, thumbnailHeight,
                               [answered, picture](std::optional<std::string> path) {
                                   *picture = std::move(path);
                                   *answered = true;
                               });
        // The limit is in real time: a wait begun at 42.0 seconds ends at 52.0, and the close then
        // goes on without a new picture.
        const double giveUp = engine::Time::RealtimeSinceStartup() + ThumbnailWaitSeconds;
        while (!*answered && engine::Time::RealtimeSinceStartup() < giveUp) co_await engine::NextFrame{};
        // stateAlive is the routine's own copy, readable even when the state and its alive member
        // no longer exist.
        if (!*stateAlive) co_return;
        if (!*answered) engine::Log::Warning("The manuscript's thumbnail was not captured in time");
        if (*picture && manuscript) {
            try {
                manuscript->SetManuscriptThumbnail(**picture);
                host->RaisePageEvent("SetThumbnail", engine::Json::array({id, manuscript->JsonToken ? (*manuscript->JsonToken)["thumbnail"] : engine::Json("")}));
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("Unable to save the manuscript's thumbnail: ") + e.what());
            }
            // The temporary picture is removed even if saving it threw; the error_code form keeps
            // a failed removal from throwing.
            std::error_code ec;
            std::filesystem::remove(**picture, ec);
        }
    }
    if (manuscript) host->ResetPostProcessing(*manuscript);

    IManuscriptStateHost* owner = host;
    ManuscriptManager* library = manager;
    // Set before UnloadSupportData, so that an unload reported from then on finds it. It captures
    // the id and plain pointers instead of the state, which may be gone by then.
    loadState->SetManuscriptUnloadedCallback([owner, library, id, loadState, promise](const engine::Json&) mutable {
        library->UnloadManuscript(id, loadState);
        owner->TogglePreview(false);
        owner->SetPreviewActive(false);
        Resolve(promise, engine::Json::object());
    });

    manager->UnloadSupportData(id, loadState);
    co_await engine::NextFrame{};
    if (!*stateAlive) co_return;
    engine::Routine unload = host->UnloadUnusedAssets();
    co_await unload;
    if (!*stateAlive) co_return;
    host->CollectMemory();
    host->RaiseAudioSessionChanged("playback");
    engine::Log::Info("manuscript is unloaded!");
    loadState->SetState(ManuscriptLoadingState::ManuscriptUnloaded);
    if (manuscript) manuscript->SetLoadState(nullptr);
    // A close that could not unload must still answer the page.
    Reject(promise, engine::Json::object());
    Feed(ManuscriptAction::Terminal);
}

} // namespace qv
