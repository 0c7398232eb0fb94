#pragma once
// Closes the open manuscript: its queued edits fail, a thumbnail of the selected index is taken,
// the preview is reset, the support data and the manuscript are unloaded, and the session ends.
#include "manuscript/ManuscriptBaseState.h"

#include "engine/Routine.h"

#include <memory>

namespace qv {

class ManuscriptCloseState : public ManuscriptBaseState {
public:
    static constexpr double ThumbnailWaitSeconds = 10.0;

    ManuscriptCloseState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::CloseState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override {}

    int thumbnailWidth = 360;
    int thumbnailHeight = 204;

private:
    engine::Routine CloseRoutine(std::shared_ptr<bool> stateAlive, StatePromise promise);
};

} // namespace qv
