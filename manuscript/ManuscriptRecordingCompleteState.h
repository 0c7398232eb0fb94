#pragma once
// A finished film waits here to be saved or dropped.
#include "manuscript/ManuscriptBaseState.h"

namespace qv {

class ManuscriptRecordingCompleteState : public ManuscriptBaseState {
public:
    ManuscriptRecordingCompleteState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::RecordingCompleteState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise, const engine::Json&, const engine::Json&) override {}
    void ExitState() override {}
};

} // namespace qv
