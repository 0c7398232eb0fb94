/*
 * Entering this state resolves the promise with an empty JSON object and ignores the request's
 * data and arguments. It starts nothing of its own, so ExitState has nothing to undo.
 */
#pragma once
// Editing: the page's request is answered at once.
#include "manuscript/ManuscriptBaseState.h"

namespace qv {

class ManuscriptEditState : public ManuscriptBaseState {
public:
    ManuscriptEditState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::EditState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json&, const engine::Json&) override {
        Resolve(promise, engine::Json::object());
    }
    void ExitState() override {}
};

} // namespace qv
