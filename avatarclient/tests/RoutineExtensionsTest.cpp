// The loaders' routine helpers: an operation completed by its routine's callback, and a wrapper
// that ends a routine on its exception, to a handler or the log.
#include "avatarclient/helpers/RoutineExtensions.h"
#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

// An empty component, needed only as the owner on which StartRoutine runs a routine.
class Host : public engine::Component {};

// The callback is taken by value so that it lives in the coroutine's frame across the waits. With
// 0 frames the loop is skipped and done is called without suspending once.
engine::Routine AfterFrames(int frames, std::function<void(std::string)> done) {
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
    done("ready after " + std::to_string(frames));
}

// Checks throwAt before recording, so 2 leaves 0 and 1 in seen, and -1 never throws. The shared
// pointer keeps the list alive for the coroutine as well as for the test.
engine::Routine Counting(std::shared_ptr<std::vector<int>> seen, int throwAt) {
    for (int i = 0; i < 5; ++i) {
        if (i == throwAt) throw std::runtime_error("broke at " + std::to_string(i));
        seen->push_back(i);
        co_await engine::NextFrame{};
    }
}

class RoutineExtensionsTest : public ::testing::Test {
protected:
    // The order of these members matters: the loop is built on the scene and the stepper on the
    // loop, and they are destroyed in reverse.
    engine::Scene scene_;
    engine::Loop loop_{scene_};
    engine::FrameStepper stepper_{loop_};
};

TEST_F(RoutineExtensionsTest, AnOperationCompletesWithTheValueItsRoutineGives) {
    auto* host = scene_.CreateObject("host")->AddComponent<Host>();
    // The lambda receives the callback that completes the operation and passes it on to the
    // routine; the text given to it becomes Value.
    auto operation = RoutineExtensions::StartRoutine<std::string>(
        *host, [](std::function<void(std::string)> done) { return AfterFrames(3, std::move(done)); });
    EXPECT_TRUE(operation->keepWaiting());
    EXPECT_EQ(operation->Value, "");
    // The bound of 10 steps makes a routine that never completes fail the test rather than hang
    // it; three frames are needed.
    for (int i = 0; i < 10 && operation->keepWaiting(); ++i) stepper_.Step();
    EXPECT_FALSE(operation->keepWaiting());
    EXPECT_EQ(operation->Value, "ready after 3");
    // A routine that never waits is complete before StartRoutine returns, so no step of the frame
    // loop is required.
    auto atOnce = RoutineExtensions::StartRoutine<std::string>(
        *host, [](std::function<void(std::string)> done) { return AfterFrames(0, std::move(done)); });
    EXPECT_TRUE(atOnce->isCompleted) << "the first step runs at the start";
}

TEST_F(RoutineExtensionsTest, AnExceptionEndsTheWrappedRoutineAndGoesToTheHandlerOrTheLog) {
    const struct {
        const char* label;
        int throwAt;
        bool handler;
        std::vector<int> seen;
    } cases[] = {
        {"no exception: it runs to its end", -1, true, {0, 1, 2, 3, 4}},
        {"to the handler", 2, true, {0, 1}},
        {"to the log", 1, false, {0}},
    };
    for (const auto& c : cases) {
        auto seen = std::make_shared<std::vector<int>>();
        std::vector<std::string> handled;
        // The capture is in place before the routine runs, so it can see what the wrapper logs,
        // and a new one per case keeps messages apart.
        engine::LogCapture log;
        RoutineExtensions::ExceptionHandler handler;
        if (c.handler) {
            // An exception_ptr cannot be read directly; it has to be rethrown and caught to reach
            // its message. Without a handler the variable stays empty, and the message is looked
            // for in the log.
            handler = [&](std::exception_ptr error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    handled.push_back(e.what());
                }
            };
        }
        engine::Routine wrapped = RoutineExtensions::WithException(Counting(seen, c.throwAt), handler);
        // The routine is stepped by hand, without the frame loop. Five waits are the most it
        // makes, so the limit of 20 only stops one that never ends.
        int steps = 0;
        while (wrapped.Step() && steps < 20) ++steps;
        // The wrapped routine counts as done after an exception too, and nothing is thrown out of
        // Step().
        EXPECT_TRUE(wrapped.Done()) << c.label;
        EXPECT_EQ(*seen, c.seen) << c.label;
        const std::string message = "broke at " + std::to_string(c.throwAt);
        if (c.throwAt < 0) {
            EXPECT_TRUE(handled.empty()) << c.label;
        } else if (c.handler) {
            EXPECT_EQ(handled, std::vector<std::string>{message}) << c.label;
        } else {
            EXPECT_TRUE(log.Contains(message)) << c.label;
        }
    }
}

} // namespace
} // namespace qv
