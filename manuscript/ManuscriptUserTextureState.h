#pragma once
// Lets the user pick a picture for the scene at an index (the first argument) in the platform's
// file dialog; the library stores it under the scene's GUID and the request is settled by its status.
#include "manuscript/ManuscriptBaseState.h"

#include <cstdint>

namespace qv {

class ManuscriptUserTextureState : public ManuscriptBaseState {
public:
    ManuscriptUserTextureState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::UserTextureState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override {}

    static constexpr const char* PickerTitle = "Quorvane";
    std::int32_t index = -1;
};

} // namespace qv
