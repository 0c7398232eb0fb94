#pragma once
// Lets the user pick a picture for the scene at an index (the first argument).
#include "manuscript/ManuscriptBaseState.h"

#include <cstdint>

namespace qv {

class ManuscriptUserTextureState : public ManuscriptBaseState {
public:
    ManuscriptUserTextureState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::UserTextureState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override {}

    std::int32_t index = -1;
};

} // namespace qv
