#pragma once
// Routine helpers of the character loaders: a routine whose result comes through a callback, run
// on a component and awaited through its operation, and a wrapper that ends a routine on its
// exception instead of letting it escape. Main thread only.
#include "engine/Component.h"
#include "engine/Routine.h"

#include <exception>
#include <functional>
#include <memory>

namespace qv {

class RoutineExtensions {
public:
    template <class T>
    struct RoutineOperation {
        bool isCompleted = false;
        T Value{};
        bool keepWaiting() const { return !isCompleted; }
    };

    // Calls routineFunction with a callback that stores its value and completes the operation,
    // and starts the routine it returns on host; the operation is given back at once.
    template <class T>
    static std::shared_ptr<RoutineOperation<T>> StartRoutine(engine::Component& host,
                                                             const std::function<engine::Routine(std::function<void(T)>)>& routineFunction) {
        auto operation = std::make_shared<RoutineOperation<T>>();
        host.StartRoutine(routineFunction([operation](T value) {
            operation->Value = std::move(value);
            operation->isCompleted = true;
        }));
        return operation;
    }

    using ExceptionHandler = std::function<void(std::exception_ptr)>;
    // Steps routine as it waits, one tick at a time; an exception ends the wrapper and goes to the
    // handler, or without one to the information log.
    static engine::Routine WithException(engine::Routine routine, ExceptionHandler exceptionHandler = {});
};

} // namespace qv
