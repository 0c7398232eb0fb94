#pragma once
// Opens the manuscript named by the request's "id": activates it in the library with a new load
// record and loads its animators; the page's promise gets the instructions once it is active.
#include "manuscript/ManuscriptBaseState.h"
#include "content/ManuscriptLoadState.h"

#include "engine/Routine.h"

#include <memory>
#include <string>

namespace qv {

class ManuscriptOpenState : public ManuscriptBaseState {
public:
    ManuscriptOpenState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::OpenState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override {}

    ManuscriptLoadState* LoadState() const { return loadState.get(); }

private:
    engine::Routine OpenRoutine(std::shared_ptr<bool> stateAlive, StatePromise promise, std::string id);

    std::unique_ptr<ManuscriptLoadState> loadState;
};

} // namespace qv
