#pragma once
// The end of a session: entering it finishes the machine.
#include "manuscript/ManuscriptBaseState.h"

namespace qv {

class ManuscriptTerminalState : public ManuscriptBaseState {
public:
    ManuscriptTerminalState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::TerminalState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise, const engine::Json&, const engine::Json&) override {}
    void ExitState() override {}
};

} // namespace qv
