#pragma once
// The way into a film recording: it goes straight on to recording with the same request.
#include "manuscript/ManuscriptBaseState.h"

namespace qv {

class ManuscriptExportState : public ManuscriptBaseState {
public:
    ManuscriptExportState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::ExportState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override {
        Feed(ManuscriptAction::StartRecording, std::move(promise), jsonData, arguments);
    }
    void ExitState() override {}
};

} // namespace qv
