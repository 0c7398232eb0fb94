#pragma once
// One state of a manuscript session. Each state knows the states its actions lead to; entering
// gets the request's promise (when the page waits on one), its JSON and its argument list.
#include "manuscript/ManuscriptAction.h"
#include "manuscript/ManuscriptState.h"

#include "engine/Json.h"
#include "host/startup/JSPromise.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv {

class IManuscriptStateHost;
class ManuscriptManager;

using StatePromise = std::optional<JSPromise>;
// Feeds an action back into the machine: (action, promise, JSON object, argument list).
using ChangeManuscriptStateFn =
    std::function<void(ManuscriptAction, StatePromise, const engine::Json& jsonData, const engine::Json& arguments)>;

class ManuscriptBaseState {
public:
    ManuscriptBaseState(ManuscriptState state, IManuscriptStateHost* host, ManuscriptManager* manager,
                        ChangeManuscriptStateFn changeState);
    virtual ~ManuscriptBaseState() { *alive = false; }
    ManuscriptBaseState(const ManuscriptBaseState&) = delete;
    ManuscriptBaseState& operator=(const ManuscriptBaseState&) = delete;

    virtual void OnPause(bool /*paused*/) {}
    virtual void OnQuit() {}
    virtual void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) = 0;
    virtual void ExitState() = 0;
    // The state registered for the action, or none.
    virtual ManuscriptBaseState* HandleState(ManuscriptAction action);

    // A second transition for the same action is refused (logged); the first stays.
    void AddTransition(ManuscriptAction action, ManuscriptBaseState* next);
    ManuscriptState GetState() const { return state; }

    // Settle a promise that may be absent or already settled by an earlier answer.
    static void Resolve(StatePromise& promise, const engine::Json& value);
    static void Reject(StatePromise& promise, const engine::Json& error);
    // {"error": true, "displayError": true, "message": message}
    static engine::Json DisplayError(const std::string& message);
    // The refusal of a file picker the user closed without choosing: no error to show.
    static engine::Json Cancelled() { return {{"error", true}, {"displayError", false}, {"cancelled", true}}; }

protected:
    // Typed reads of the argument list, with a fallback for a missing or other value.
    static std::int32_t IntArgument(const engine::Json& arguments, std::size_t at, std::int32_t fallback);
    static bool BoolArgument(const engine::Json& arguments, std::size_t at, bool fallback);
    // Settles the request by a status object ("error": true rejects), then feeds Edit.
    std::function<void(const engine::Json&)> StatusAnswer(StatePromise promise) const;

    void Feed(ManuscriptAction action, StatePromise promise = std::nullopt, const engine::Json& jsonData = engine::Json::object(),
              const engine::Json& arguments = engine::Json::array()) const;

    ManuscriptState state;
    IManuscriptStateHost* host;
    ManuscriptManager* manager;
    ChangeManuscriptStateFn changeState;
    std::unique_ptr<std::map<ManuscriptAction, ManuscriptBaseState*>> transitions;
    // False once the state is gone: its routines, which may outlive it, look before going on.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace qv
