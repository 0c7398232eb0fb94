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
    ~ManuscriptOpenState() override { *visit = false; }
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    // A visit ends when the state is left (a Close during the open): what the open's routine
    // does after that would act on a session that is gone.
    // The page's open is answered then too, if the manuscript never became active.
    void ExitState() override;

    ManuscriptLoadState* LoadState() const { return loadState.get(); }

private:
    engine::Routine OpenRoutine(std::shared_ptr<bool> stateAlive, StatePromise promise, std::string id);
    void CloseFailedOpen(const std::shared_ptr<bool>& stateAlive);

    std::unique_ptr<ManuscriptLoadState> loadState;
    std::shared_ptr<bool> visit = std::make_shared<bool>(false);
    // The open's promise while the visit lasts (a promise shares its answer between copies).
    StatePromise opening;
    std::shared_ptr<bool> activated = std::make_shared<bool>(false);
};

} // namespace qv
