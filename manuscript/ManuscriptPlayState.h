#pragma once
// Plays the film from the selected index. The request is answered when playback starts; when it
// cannot start the request is refused and the session goes back to editing.
#include "manuscript/ManuscriptBaseState.h"

#include "engine/Routine.h"

#include <memory>

namespace qv {

class ManuscriptPlayState : public ManuscriptBaseState {
public:
    // How long playback may wait for an edit before it counts as not started.
    static constexpr double StartWaitSeconds = 60.0;

    ManuscriptPlayState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::PlayState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override;

    // How long a Play waits for the playback before it (just stopped) to end.
    static constexpr double PreviousStopSeconds = 5.0;

private:
    void Begin(StatePromise promise);
    engine::Routine StartAfterStop(std::shared_ptr<bool> stateAlive, std::shared_ptr<bool> thisVisit, StatePromise promise);
    engine::Routine WatchStart(std::shared_ptr<bool> stateAlive, StatePromise promise);
    engine::Routine StopRoutine(std::shared_ptr<bool> stateAlive, std::shared_ptr<bool> endedVisit);

    // True while this visit of the state lasts; a new one per visit.
    std::shared_ptr<bool> visit = std::make_shared<bool>(false);
};

} // namespace qv
