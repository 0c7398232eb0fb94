/*
 * Wraps a routine in another that steps it once per frame and stops at its end or its first
 * exception. The wrapper owns the inner routine, as it is taken by value into the coroutine's
 * frame.
 */
#include "avatarclient/helpers/RoutineExtensions.h"

#include "engine/Log.h"

#include <string>

namespace qv {

engine::Routine RoutineExtensions::WithException(engine::Routine routine, ExceptionHandler exceptionHandler) {
    while (true) {
        bool running = false;
        // The exception is carried out of the catch block and dealt with below. The handler thus
        // runs outside the try, and whatever it throws isn't caught here.
        std::exception_ptr error;
        try {
            running = routine.Step();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            if (exceptionHandler) {
                exceptionHandler(error);
            } else {
                // Rethrowing is how the message is got out of an exception_ptr.
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    engine::Log::Info(e.what());
                } catch (...) {
                    engine::Log::Info("a routine ended with an exception");
                }
            }
            co_return;
        }
        // A finished routine ends the wrapper in the same frame, without one more wait.
        if (!running) co_return;
        co_await engine::NextFrame{};
    }
}

} // namespace qv
