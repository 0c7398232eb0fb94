/*
 * Supplies what the session states share: names for states and actions, a table from action to
 * next state, settling of page promises and typed reads of argument lists. AddTransition fills the
 * table while the states are wired together, and HandleState looks an action up in it without
 * entering or leaving a state. Control goes back to the machine through the function given to the
 * constructor, either directly by Feed or by the callback that StatusAnswer builds. That callback
 * can outlive its state, so it shares the alive flag that the destructor clears.
 */
#include "manuscript/ManuscriptBaseState.h"

#include "engine/Log.h"

namespace qv {

const char* ManuscriptStateName(ManuscriptState state) {
    switch (state) {
        case ManuscriptState::OpenState: return "OpenState";
        case ManuscriptState::CloseState: return "CloseState";
        case ManuscriptState::EditState: return "EditState";
        case ManuscriptState::PlayState: return "PlayState";
        case ManuscriptState::RecordingState: return "RecordingState";
        case ManuscriptState::RecordingCompleteState: return "RecordingCompleteState";
        case ManuscriptState::SaveRecordingState: return "SaveRecordingState";
        case ManuscriptState::ExportState: return "ExportState";
        case ManuscriptState::VoiceRecordState: return "VoiceRecordState";
        case ManuscriptState::ImportAudioState: return "ImportAudioState";
        case ManuscriptState::ExportGIFState: return "ExportGIFState";
        case ManuscriptState::TerminalState: return "TerminalState";
        case ManuscriptState::UserTextureState: return "UserTextureState";
    }
    return "Unknown";
}

// The switch has no default label, so a compiler can warn when a new enumerator is left out.
const char* ManuscriptActionName(ManuscriptAction action) {
    switch (action) {
        case ManuscriptAction::Open: return "Open";
        case ManuscriptAction::Close: return "Close";
        case ManuscriptAction::Terminal: return "Terminal";
        case ManuscriptAction::Edit: return "Edit";
        case ManuscriptAction::Play: return "Play";
        case ManuscriptAction::Stop: return "Stop";
        case ManuscriptAction::BeginExport: return "BeginExport";
        case ManuscriptAction::CancelExport: return "CancelExport";
        case ManuscriptAction::StartRecording: return "StartRecording";
        case ManuscriptAction::CancelRecording: return "CancelRecording";
        case ManuscriptAction::RecordingCompleted: return "RecordingCompleted";
        case ManuscriptAction::SaveRecording: return "SaveRecording";
        case ManuscriptAction::SaveCompleted: return "SaveCompleted";
        case ManuscriptAction::VoiceRecording: return "VoiceRecording";
        case ManuscriptAction::ImportAudio: return "ImportAudio";
        case ManuscriptAction::ExportGIF: return "ExportGIF";
        case ManuscriptAction::SelectUserTexture: return "SelectUserTexture";
    }
    // Reached by a number outside the enumeration, such as 17 cast to ManuscriptAction, whose last
    // value is 16.
    return "Unknown";
}

// The host and manager pointers are kept without ownership and must outlive the state. The
// transition table stays null until the first AddTransition.
ManuscriptBaseState::ManuscriptBaseState(ManuscriptState state_, IManuscriptStateHost* host_, ManuscriptManager* manager_,
                                         ChangeManuscriptStateFn changeState_)
    : state(state_), host(host_), manager(manager_), changeState(std::move(changeState_)) {}

// Null means the action leads nowhere from this state, whether the table is missing or merely
// lacks the action.
ManuscriptBaseState* ManuscriptBaseState::HandleState(ManuscriptAction action) {
    if (!transitions) return nullptr;
    auto it = transitions->find(action);
    return it == transitions->end() ? nullptr : it->second;
}

void ManuscriptBaseState::AddTransition(ManuscriptAction action, ManuscriptBaseState* next) {
    if (!transitions) transitions = std::make_unique<std::map<ManuscriptAction, ManuscriptBaseState*>>();
    // emplace leaves an existing entry untouched, so wiring Play twice keeps the first target.
    if (!transitions->emplace(action, next).second) engine::Log::Error("Cannot add same transition twice to the same state");
}

void ManuscriptBaseState::Resolve(StatePromise& promise, const engine::Json& value) {
    if (promise && !promise->IsResolved()) promise->Resolve(value);
}

void ManuscriptBaseState::Reject(StatePromise& promise, const engine::Json& error) {
    if (promise && !promise->IsResolved()) promise->Reject(error);
}

engine::Json ManuscriptBaseState::DisplayError(const std::string& message) {
    return {{"error", true}, {"displayError", true}, {"message", message}};
}

std::int32_t ManuscriptBaseState::IntArgument(const engine::Json& arguments, std::size_t at, std::int32_t fallback) {
    // With the arguments [7, "3"], position 0 gives 7, while position 1 (text) and position 2
    // (past the end) give the fallback. A 2.0 also gives it, being stored as a float.
    if (!arguments.is_array() || at >= arguments.size() || !arguments[at].is_number_integer()) return fallback;
    return arguments[at].get<std::int32_t>();
}

bool ManuscriptBaseState::BoolArgument(const engine::Json& arguments, std::size_t at, bool fallback) {
    if (!arguments.is_array() || at >= arguments.size() || !arguments[at].is_boolean()) return fallback;
    return arguments[at].get<bool>();
}

std::function<void(const engine::Json&)> ManuscriptBaseState::StatusAnswer(StatePromise promise) const {
    // Copies are captured instead of this, so the answer can still settle the promise after the
    // state is destroyed.
    ChangeManuscriptStateFn feed = changeState;
    std::shared_ptr<bool> stateAlive = alive;
    return [promise, feed, stateAlive](const engine::Json& status) mutable {
        // Only a boolean true under "error" counts as failure: {"error": 1}, {} and a status that
        // is no object all resolve. The is_object test comes first because value() throws on other
        // types.
        const bool failed = status.is_object() && status.value("error", engine::Json(false)) == engine::Json(true);
        if (failed) {
            Reject(promise, status);
        } else {
            Resolve(promise, status);
        }
        // Edit follows success and failure alike, but not once the state is gone.
        if (*stateAlive && feed) feed(ManuscriptAction::Edit, std::nullopt, engine::Json::object(), engine::Json::array());
    };
}

void ManuscriptBaseState::Feed(ManuscriptAction action, StatePromise promise, const engine::Json& jsonData,
                               const engine::Json& arguments) const {
    if (changeState) changeState(action, std::move(promise), jsonData, arguments);
}

} // namespace qv
