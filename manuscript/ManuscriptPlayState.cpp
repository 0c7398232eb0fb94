#include "manuscript/ManuscriptPlayState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"

#include "engine/Ref.h"
#include "engine/Time.h"

namespace qv {

void ManuscriptPlayState::EnterState(StatePromise promise, const engine::Json&, const engine::Json&) {
    visit = std::make_shared<bool>(true);
    if (!manager->GetActiveManuscript()) {
        Reject(promise, engine::Json::object());
        Feed(ManuscriptAction::Stop);
        return;
    }
    // A Play right after a Stop finds the stopped playback still ending: it waits for that
    // instead of refusing a request the user had every right to make.
    if (manager->IsPlaybackRunning()) {
        host->RoutineRunner()->StartRoutine(StartAfterStop(alive, visit, std::move(promise)));
        return;
    }
    Begin(std::move(promise));
}

engine::Routine ManuscriptPlayState::StartAfterStop(std::shared_ptr<bool> stateAlive, std::shared_ptr<bool> thisVisit,
                                                    StatePromise promise) {
    manager->StopPlayback();
    const double giveUp = engine::Time::RealtimeSinceStartup() + PreviousStopSeconds;
    while (*stateAlive && *thisVisit && manager->IsPlaybackRunning() && engine::Time::RealtimeSinceStartup() < giveUp) {
        co_await engine::NextFrame{};
    }
    if (!*stateAlive || !*thisVisit) {
        Reject(promise, engine::Json::object());
        co_return;
    }
    if (manager->IsPlaybackRunning() || !manager->GetActiveManuscript()) {
        Reject(promise, DisplayError("The playback before has not ended yet; press Play again."));
        Feed(ManuscriptAction::Stop);
        co_return;
    }
    Begin(std::move(promise));
}

void ManuscriptPlayState::Begin(StatePromise promise) {
    host->SetScreenAwake(true);
    IManuscriptStateHost* owner = host;
    ChangeManuscriptStateFn feed = changeState;
    std::shared_ptr<bool> stateAlive = alive;
    engine::Ref<Manuscript> playing(manager->GetActiveManuscript());
    const std::int32_t length = manager->GetPlayLength();
    std::shared_ptr<bool> thisVisit = visit;
    manager->StartPlayback(false, manager->GetActiveSubtitleDrawer(),
                           [this, owner, feed, promise, stateAlive, thisVisit, playing, length](PlayHeadState playState, std::int32_t index) mutable {
                               if (!*stateAlive) return;
                               // A playback the page stopped ends after the session moved on: the
                               // page hears that it ended, but a newer playback is not disturbed and
                               // the session is not fed a Stop meant for a visit that is over.
                               if (!*thisVisit) {
                                   if (playState != PlayHeadState::Stopped) return;
                                   if (!*visit) {
                                       owner->RaisePageEvent("UpdateManuscriptSelection", engine::Json::array({index}));
                                       owner->RaisePageEvent("StopManuscriptPlaying", engine::Json::array());
                                   }
                                   Reject(promise, engine::Json::object());
                                   return;
                               }
                               switch (playState) {
                                   case PlayHeadState::Started: {
                                       // Where playback starts and how long the film is, in ms: the
                                       // page's playhead counts from the selected entry.
                                       const Manuscript* film = playing.Get();
                                       Resolve(promise, {{"position", film ? film->StartTimeOf(index) : 0}, {"length", length}});
                                       break;
                                   }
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
    while (*stateAlive && promise && !promise->IsResolved() && manuscript &&
           (manuscript->IsUpdating || manuscript->QueuedPacketCount() > 0) && engine::Time::RealtimeSinceStartup() < giveUp) {
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    if (!*stateAlive || !promise || promise->IsResolved()) co_return;
    if (manuscript && manuscript->IsPlaybackRunning) co_return;
    Reject(promise, engine::Json::object());
    Feed(ManuscriptAction::Stop);
}

void ManuscriptPlayState::ExitState() {
    *visit = false;
    manager->StartRoutine(StopRoutine(alive, visit));
}

engine::Routine ManuscriptPlayState::StopRoutine(std::shared_ptr<bool> stateAlive, std::shared_ptr<bool> endedVisit) {
    engine::Ref<Manuscript> manuscript(manager->GetActiveManuscript());
    if (!manuscript) co_return;
    const double giveUp = engine::Time::RealtimeSinceStartup() + StartWaitSeconds;
    while (manuscript && manuscript->IsUpdating && engine::Time::RealtimeSinceStartup() < giveUp) co_await engine::NextFrame{};
    if (!*stateAlive) co_return;
    // Played again meanwhile: the playback running now is the new visit's, which stopped the old one.
    if (visit != endedVisit) co_return;
    host->SetScreenAwake(false);
    if (manager->IsPlaybackRunning()) manager->StopPlayback();
}

} // namespace qv
