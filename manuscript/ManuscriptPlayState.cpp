#include "manuscript/ManuscriptPlayState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"

#include "engine/Ref.h"
#include "engine/Time.h"

namespace qv {

void ManuscriptPlayState::EnterState(StatePromise promise, const engine::Json&, const engine::Json&) {
    if (manager->IsPlaybackRunning() || !manager->GetActiveManuscript()) {
        Reject(promise, engine::Json::object());
        Feed(ManuscriptAction::Stop);
        return;
    }
    host->SetScreenAwake(true);
    IManuscriptStateHost* owner = host;
    ChangeManuscriptStateFn feed = changeState;
    std::shared_ptr<bool> stateAlive = alive;
    manager->StartPlayback(false, manager->GetActiveSubtitleDrawer(),
                           [owner, feed, promise, stateAlive](PlayHeadState playState, std::int32_t index) mutable {
                               if (!*stateAlive) return;
                               switch (playState) {
                                   case PlayHeadState::Started:
                                       Resolve(promise, engine::Json::object());
                                       break;
                                   case PlayHeadState::Running:
                                       owner->RaisePageEvent("UpdateManuscriptSelection", engine::Json::array({index}));
                                       break;
                                   case PlayHeadState::Stopped:
                                       owner->RaisePageEvent("UpdateManuscriptSelection", engine::Json::array({index}));
                                       owner->RaisePageEvent("StopManuscriptPlaying", engine::Json::array());
                                       Reject(promise, engine::Json::object());
                                       if (feed) feed(ManuscriptAction::Stop, std::nullopt, engine::Json::object(), engine::Json::array());
                                       break;
                               }
                           });
    host->RoutineRunner()->StartRoutine(WatchStart(alive, std::move(promise)));
}

// Playback that never starts (the manuscript refused it) reports nothing: the request must not
// wait for ever.
engine::Routine ManuscriptPlayState::WatchStart(std::shared_ptr<bool> stateAlive, StatePromise promise) {
    engine::Ref<Manuscript> manuscript(manager->GetActiveManuscript());
    const double giveUp = engine::Time::RealtimeSinceStartup() + StartWaitSeconds;
    co_await engine::NextFrame{};
    while (*stateAlive && promise && !promise->IsResolved() && manuscript && manuscript->IsUpdating &&
           engine::Time::RealtimeSinceStartup() < giveUp) {
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    if (!*stateAlive || !promise || promise->IsResolved()) co_return;
    if (manuscript && manuscript->IsPlaybackRunning) co_return;
    Reject(promise, engine::Json::object());
    Feed(ManuscriptAction::Stop);
}

void ManuscriptPlayState::ExitState() { manager->StartRoutine(StopRoutine(alive)); }

engine::Routine ManuscriptPlayState::StopRoutine(std::shared_ptr<bool> stateAlive) {
    engine::Ref<Manuscript> manuscript(manager->GetActiveManuscript());
    if (!manuscript) co_return;
    const double giveUp = engine::Time::RealtimeSinceStartup() + StartWaitSeconds;
    while (manuscript && manuscript->IsUpdating && engine::Time::RealtimeSinceStartup() < giveUp) co_await engine::NextFrame{};
    if (!*stateAlive) co_return;
    host->SetScreenAwake(false);
    if (manager->IsPlaybackRunning()) manager->StopPlayback();
}

} // namespace qv
