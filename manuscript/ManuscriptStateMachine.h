#pragma once
// One manuscript session's states and their transition table, from the page's request to open a
// manuscript until the session reaches its terminal state. Every action enters through
// ChangeManuscriptState; an action the current state has no transition for changes nothing and
// refuses its promise.
#include "manuscript/ManuscriptBaseState.h"

#include <array>
#include <functional>
#include <memory>

namespace qv {

class ManuscriptStateMachine {
public:
    // The recording, film-saving and animated-image states come from the recording subsystem;
    // without a factory (or when it answers none) a stand-in refuses their requests.
    using StateFactory = std::function<std::unique_ptr<ManuscriptBaseState>(
        ManuscriptState state, IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState)>;
    static void SetRecordingStateFactory(StateFactory factory);
    static bool HasRecordingStateFactory();

    // Makes the thirteen states, each feeding actions through changeState (the owner's
    // ChangeManuscriptState), adds the table, makes OpenState current and enters it.
    void Build(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState, StatePromise promise,
               const engine::Json& jsonData);
    void ChangeManuscriptState(ManuscriptAction action, StatePromise promise, const engine::Json& jsonData,
                               const engine::Json& arguments);
    // Only a pause reaches the current state, never a resume.
    void OnPause(bool paused);
    void OnQuit();

    ManuscriptBaseState* CurrentState() const { return currentState; }
    ManuscriptBaseState* GetStateObject(ManuscriptState state) const;
    bool IsFinished() const { return built && !currentState; }

private:
    std::array<std::unique_ptr<ManuscriptBaseState>, 13> states;
    ManuscriptBaseState* currentState = nullptr;
    bool built = false;
};

} // namespace qv
