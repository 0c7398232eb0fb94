#include "avatarclient/requests/DovinaRoutineRunner.h"

#include "engine/Log.h"

#include <exception>
#include <memory>
#include <vector>

namespace qv {
namespace {

struct RunnerState {
    std::vector<std::unique_ptr<engine::Routine>> routines;
    std::int64_t ticks = 0;
};

RunnerState& State() {
    static RunnerState state;
    return state;
}

// Steps once; false when the routine ended (an error that ended it is logged).
bool StepOnce(engine::Routine& routine) {
    const bool running = routine.Tick();
    if (auto error = routine.TakeError()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("asset routine failed: ") + e.what());
        } catch (...) {
            engine::Log::Warning("asset routine failed");
        }
    }
    return running;
}

} // namespace

void DovinaRoutineRunner::Start(engine::Routine routine) {
    auto kept = std::make_unique<engine::Routine>(std::move(routine));
    if (StepOnce(*kept)) State().routines.push_back(std::move(kept));
}

void DovinaRoutineRunner::Tick() {
    auto& state = State();
    ++state.ticks;
    // Routines started while ticking are appended; they get their next step on the next tick.
    const std::size_t count = state.routines.size();
    std::vector<std::unique_ptr<engine::Routine>> kept;
    kept.reserve(state.routines.size());
    for (std::size_t i = 0; i < count; ++i) {
        auto routine = std::move(state.routines[i]);
        if (routine && StepOnce(*routine)) kept.push_back(std::move(routine));
    }
    for (std::size_t i = count; i < state.routines.size(); ++i) kept.push_back(std::move(state.routines[i]));
    state.routines = std::move(kept);
}

std::int64_t DovinaRoutineRunner::TickCount() { return State().ticks; }

std::size_t DovinaRoutineRunner::RunningCount() { return State().routines.size(); }

void DovinaRoutineRunner::Clear() {
    // Moved out first: destroying a routine may release requests that start others.
    auto routines = std::move(State().routines);
    State().routines.clear();
    routines.clear();
}

} // namespace qv
