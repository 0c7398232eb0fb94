#pragma once
// The answer of an engine or service thread to one request: the thread hands it to the main
// thread (engine::MainThread's queue, under its lock), and a routine waits for it with a
// time-out. An answer that comes after the wait gave up goes to the late handler instead (to
// remove files it names), on the main thread.
#include "engine/MainThread.h"
#include "engine/Routine.h"
#include "speech/VoiceCallbackTimeout.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

template <class T>
class PendingAnswer {
public:
    using LateHandler = std::function<void(T& answer)>;

    PendingAnswer() : state_(std::make_shared<State>()) {}

    // For the answering thread; call it once.
    std::function<void(T)> Deliverer() const {
        return [state = state_](T answer) {
            engine::MainThread::Post([state, a = std::move(answer)]() mutable {
                if (state->gaveUp) {
                    if (state->late) state->late(a);
                    return;
                }
                state->value = std::move(a);
            });
        };
    }

    // Waits one frame at a time until the answer is here or the time-out passed, calling
    // `eachFrame` (when set) once in every frame it waits. After a time-out, Value() stays empty
    // and a late answer goes to `late`.
    engine::Routine Wait(double timeoutSeconds, LateHandler late, std::function<void()> eachFrame = {}) const {
        return WaitOn(state_, timeoutSeconds, std::move(late), std::move(eachFrame));
    }

    std::optional<T>& Value() { return state_->value; }

private:
    struct State {
        std::optional<T> value;
        bool gaveUp = false;
        LateHandler late;
    };

    static engine::Routine WaitOn(std::shared_ptr<State> state, double timeoutSeconds, LateHandler late,
                                  std::function<void()> eachFrame) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        struct GiveUpOnExit {
            std::shared_ptr<State> state;
            LateHandler late;
            ~GiveUpOnExit() {
                if (!state->value) {
                    state->gaveUp = true;
                    state->late = std::move(late);
                }
            }
        } guard{state, std::move(late)};
        while (!state->value && std::chrono::steady_clock::now() < deadline) {
            if (eachFrame) eachFrame();
            co_await engine::NextFrame{};
        }
    }

    // Shared with the answering thread until it has answered.
    std::shared_ptr<State> state_;
};

} // namespace qv
