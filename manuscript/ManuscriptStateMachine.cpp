/*
 * Drives one manuscript session as a table-based state machine. Build creates the state objects,
 * links them from the table and enters the open state; after that ChangeManuscriptState asks the
 * current state for the action's target, exits the old state and enters the new one. The machine
 * owns the state objects, while the links and the current pointer merely refer to them. The
 * recording factory is the one thing shared between machines, so it has to be installed before
 * Build runs.
 */
#include "manuscript/ManuscriptStateMachine.h"

#include "manuscript/ManuscriptCloseState.h"
#include "manuscript/ManuscriptEditState.h"
#include "manuscript/ManuscriptExportState.h"
#include "manuscript/ManuscriptImportAudioState.h"
#include "manuscript/ManuscriptOpenState.h"
#include "manuscript/ManuscriptPlayState.h"
#include "manuscript/ManuscriptRecordingCompleteState.h"
#include "manuscript/ManuscriptTerminalState.h"
#include "manuscript/ManuscriptUnavailableState.h"
#include "manuscript/ManuscriptUserTextureState.h"
#include "manuscript/ManuscriptVoiceRecordState.h"

#include "engine/Log.h"

namespace qv {
namespace {

// The function-local static is constructed on first use, so a factory can be installed during
// static initialisation of another source file.
ManuscriptStateMachine::StateFactory& RecordingFactory() {
    static ManuscriptStateMachine::StateFactory factory;
    return factory;
}

struct Transition {
    ManuscriptState from;
    ManuscriptAction action;
    ManuscriptState to;
};

using S = ManuscriptState;
using A = ManuscriptAction;

// No pair of state and action appears twice, so an action has at most one target per state.
// TerminalState has no row of its own and is reached only from CloseState, which every other state
// can reach through Close.
constexpr Transition TABLE[] = {
    {S::OpenState, A::Edit, S::EditState},
    {S::OpenState, A::Close, S::CloseState},
    {S::EditState, A::Play, S::PlayState},
    {S::EditState, A::BeginExport, S::ExportState},
    {S::EditState, A::VoiceRecording, S::VoiceRecordState},
    {S::EditState, A::SelectUserTexture, S::UserTextureState},
    {S::EditState, A::ImportAudio, S::ImportAudioState},
    {S::EditState, A::Close, S::CloseState},
    {S::EditState, A::ExportGIF, S::ExportGIFState},
    {S::CloseState, A::Terminal, S::TerminalState},
    {S::PlayState, A::Stop, S::EditState},
    {S::PlayState, A::Close, S::CloseState},
    {S::ExportState, A::StartRecording, S::RecordingState},
    {S::ExportState, A::CancelExport, S::EditState},
    {S::ExportState, A::Close, S::CloseState},
    {S::RecordingState, A::CancelRecording, S::EditState},
    {S::RecordingState, A::RecordingCompleted, S::RecordingCompleteState},
    {S::RecordingState, A::Close, S::CloseState},
    {S::ExportGIFState, A::Edit, S::EditState},
    {S::ExportGIFState, A::Close, S::CloseState},
    {S::VoiceRecordState, A::Stop, S::EditState},
    {S::VoiceRecordState, A::Edit, S::EditState},
    {S::VoiceRecordState, A::Close, S::CloseState},
    {S::ImportAudioState, A::Edit, S::EditState},
    {S::ImportAudioState, A::Close, S::CloseState},
    {S::RecordingCompleteState, A::SaveRecording, S::SaveRecordingState},
    {S::RecordingCompleteState, A::CancelRecording, S::EditState},
    {S::RecordingCompleteState, A::Close, S::CloseState},
    {S::SaveRecordingState, A::SaveCompleted, S::EditState},
    {S::SaveRecordingState, A::Close, S::CloseState},
    {S::UserTextureState, A::Edit, S::EditState},
    {S::UserTextureState, A::Close, S::CloseState},
};

std::unique_ptr<ManuscriptBaseState> RecordingState(ManuscriptState state, ManuscriptAction leaveWith, IManuscriptStateHost* host,
                                                    ManuscriptManager* manager, const ChangeManuscriptStateFn& changeState) {
    if (RecordingFactory()) {
        if (auto made = RecordingFactory()(state, host, manager, changeState)) return made;
    }
    return std::make_unique<ManuscriptUnavailableState>(state, leaveWith, host, manager, changeState);
}

} // namespace

void ManuscriptStateMachine::SetRecordingStateFactory(StateFactory factory) { RecordingFactory() = std::move(factory); }

bool ManuscriptStateMachine::HasRecordingStateFactory() { return static_cast<bool>(RecordingFactory()); }

// Null for a slot that Build has not filled yet and for a number outside the array.
ManuscriptBaseState* ManuscriptStateMachine::GetStateObject(ManuscriptState state) const {
    const auto at = static_cast<std::size_t>(state);
    return at < states.size() ? states[at].get() : nullptr;
}

void ManuscriptStateMachine::Build(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState,
                                   StatePromise promise, const engine::Json& jsonData) {
    // The slot comes from the object's own GetState, so the order of the calls below is free. An
    // object made by the factory must report the state it was asked for, or it would land in
    // another state's slot and leave its own empty.
    const auto put = [this](std::unique_ptr<ManuscriptBaseState> state) {
        const auto at = static_cast<std::size_t>(state->GetState());
        states[at] = std::move(state);
    };
    put(std::make_unique<ManuscriptOpenState>(host, manager, changeState));
    put(std::make_unique<ManuscriptCloseState>(host, manager, changeState));
    put(std::make_unique<ManuscriptEditState>(host, manager, changeState));
    put(std::make_unique<ManuscriptPlayState>(host, manager, changeState));
    put(RecordingState(S::RecordingState, A::CancelRecording, host, manager, changeState));
    put(std::make_unique<ManuscriptRecordingCompleteState>(host, manager, changeState));
    put(RecordingState(S::SaveRecordingState, A::SaveCompleted, host, manager, changeState));
    put(std::make_unique<ManuscriptExportState>(host, manager, changeState));
    put(std::make_unique<ManuscriptVoiceRecordState>(host, manager, changeState));
    put(std::make_unique<ManuscriptImportAudioState>(host, manager, changeState));
    put(RecordingState(S::ExportGIFState, A::Edit, host, manager, changeState));
    put(std::make_unique<ManuscriptTerminalState>(host, manager, changeState));
    put(std::make_unique<ManuscriptUserTextureState>(host, manager, changeState));
    // Needs all slots filled, because both ends of a transition are used as raw pointers into the
    // array.
    for (const Transition& t : TABLE) GetStateObject(t.from)->AddTransition(t.action, GetStateObject(t.to));

    built = true;
    currentState = GetStateObject(S::OpenState);
    currentState->EnterState(std::move(promise), jsonData, engine::Json::array());
}

void ManuscriptStateMachine::ChangeManuscriptState(ManuscriptAction action, StatePromise promise, const engine::Json& jsonData,
                                                   const engine::Json& arguments) {
    if (!currentState) {
        engine::Log::Error("Manuscript in invalid state!");
        ManuscriptBaseState::Reject(promise, {{"error", "invalid_transition"}, {"action", ManuscriptActionName(action)}});
        return;
    }
    // The target is looked up before anything is exited, so a refused action leaves the current
    // state running. Play while in PlayState has no row, for example, and ends in the rejection
    // below.
    ManuscriptBaseState* next = currentState->HandleState(action);
    if (!next) {
        const char* stateName = ManuscriptStateName(currentState->GetState());
        ManuscriptBaseState::Reject(promise, {{"error", "invalid_transition"}, {"action", ManuscriptActionName(action)}, {"state", stateName}});
        engine::Log::Warning(std::string("Invalid transition from: ") + stateName + " To: " + ManuscriptActionName(action));
        return;
    }
    currentState->ExitState();
    // The pointer is cleared only after the state was entered; from then on IsFinished is true and
    // further actions are refused by the first check above.
    if (next->GetState() == S::TerminalState) {
        next->EnterState(std::move(promise), jsonData, arguments);
        currentState = nullptr;
        return;
    }
    // Set before entering, so that an action sent from inside EnterState is judged against the new
    // state. Nothing touches currentState after the call, as such a nested action may have moved
    // it on.
    currentState = next;
    next->EnterState(std::move(promise), jsonData, arguments);
}

void ManuscriptStateMachine::OnPause(bool paused) {
    if (paused && currentState) currentState->OnPause(true);
}

void ManuscriptStateMachine::OnQuit() {
    if (currentState) currentState->OnQuit();
}

} // namespace qv
