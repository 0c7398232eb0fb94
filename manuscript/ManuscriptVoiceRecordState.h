#pragma once
// Records the voice of one dialogue line with the microphone. Arguments: index, microphone access
// granted, calibrating, use text length. The line checked is the line recorded and stopped.
#include "manuscript/ManuscriptBaseState.h"

#include <cstdint>

namespace qv {

class ManuscriptVoiceRecordState : public ManuscriptBaseState {
public:
    ManuscriptVoiceRecordState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)
        : ManuscriptBaseState(ManuscriptState::VoiceRecordState, host, manager, std::move(changeState)) {}
    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override;

    std::int32_t index = -1;
};

} // namespace qv
