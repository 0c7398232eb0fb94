#pragma once
// Stands for a recording or export state when none is installed: the request is refused and the
// session goes back the way it came, so no promise waits for ever.
#include "manuscript/ManuscriptBaseState.h"

#include "engine/Log.h"

namespace qv {

class ManuscriptUnavailableState : public ManuscriptBaseState {
public:
    ManuscriptUnavailableState(ManuscriptState state_, ManuscriptAction leaveWith_, IManuscriptStateHost* host_,
                               ManuscriptManager* manager_, ChangeManuscriptStateFn changeState_)
        : ManuscriptBaseState(state_, host_, manager_, std::move(changeState_)), leaveWith(leaveWith_) {}
    void EnterState(StatePromise promise, const engine::Json&, const engine::Json&) override {
        engine::Log::Error(std::string("No ") + ManuscriptStateName(state) + " is installed");
        Reject(promise, {{"error", "unavailable"}, {"state", ManuscriptStateName(state)}});
        Feed(leaveWith);
    }
    void ExitState() override {}

private:
    ManuscriptAction leaveWith;
};

} // namespace qv
