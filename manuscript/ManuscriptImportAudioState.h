#pragma once
// Imports an audio file for the line at an index (the first argument), chosen in the platform's
// file dialog; without one the request is refused and the session waits for Edit or Close.
#include "manuscript/ManuscriptBaseState.h"

namespace qv {

class ManuscriptImportAudioState : public ManuscriptBaseState {
public:
    ManuscriptImportAudioState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::ImportAudioState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override {}
};

} // namespace qv
