// Native callbacks raised on foreign threads reach the hub on the main thread, through the activity
// bridge's receivers: each queues a held call that raises on the hub once one is published.
#include "host/events/ApplicationEventHandler.h"
#include "platform/android/MainActivityWrapper.h"
#include "host/startup/ApplicationEventServiceProvider.h"

#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/MainThread.h"
#include "engine/Scene.h"
#include "native/CallbackQueue.h"
#include "native/NativeEventHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One event as the hub's subscriber saw it: its name and arguments as text, and whether it ran on
// the engine's main thread.
struct Seen {
    std::string what;
    bool onMainThread;
    bool operator==(const Seen&) const = default;
};

// Starts each test with empty receivers and an empty queue, and gives it an engine loop that is
// stepped frame by frame.
class ApplicationEventNativeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Old receivers and old queued calls go first; then the queue is tied to the engine's main
        // thread, so that a step delivers it, and last the wrapper's set-up runs on this clean
        // state.
        NativeEventHandler_Reset();
        native::CallbackQueue::Shared().Clear();
        native::CallbackQueue::Shared().DrainOnEngineMainThread();
        qv::MainActivityWrapper::Initialize();
    }
    void TearDown() override {
        // The hub is a local of the test body and has already been destroyed here, so its
        // published address is withdrawn before anything else is taken down.
        qv::ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
        qv::MainActivityWrapper::ForgetJavaLayer();
        NativeEventHandler_Reset();
        // Unties the queue from the engine, since other tests drain the same shared queue by hand.
        native::CallbackQueue::Shared().SetWakeUp(nullptr);
        native::CallbackQueue::Shared().Clear();
    }

    // Subscribes one recorder to each of the fourteen events raised below. The handlers hold a
    // pointer to this fixture, so a hub must not outlive it; the hubs here are locals of the test
    // bodies.
    void SubscribeAll(qv::IApplicationEvent& hub) {
        // The thread is asked for when the event arrives, not at subscription, and the small
        // lambda is copied into each handler.
        auto note = [this](std::string what) { seen.push_back({std::move(what), engine::MainThread::IsMainThread()}); };
        hub.EngineStarted().Subscribe([note](const std::string& l) { note("engineStarted " + l); });
        hub.RecievedMemoryWarning().Subscribe([note] { note("memoryWarning"); });
        hub.RecievedEnteredBackground().Subscribe([note] { note("background"); });
        hub.RecievedEnteredForeground().Subscribe([note] { note("foreground"); });
        hub.RecievedTerminated().Subscribe([note] { note("terminated"); });
        hub.RecievedOnResolved().Subscribe([note](const std::string& j) { note("resolved " + j); });
        hub.RecievedBackButton().Subscribe([note] { note("back"); });
        hub.RecievedOnConfigChanged().Subscribe([note](const std::string& n, int w, int h) {
            note("config " + n + " " + std::to_string(w) + "x" + std::to_string(h));
        });
        hub.RecievedNotificationToken().Subscribe([note](const std::string& t) { note("token " + t); });
        hub.RecievedGoogleDriveRequest().Subscribe([note](const std::string& i, const std::string& j) {
            note("driveRequest " + i + " " + j);
        });
        hub.RecievedGoogleDriveDownload().Subscribe([note](const std::string& i, const std::string& j) {
            note("driveDownload " + i + " " + j);
        });
        hub.RecievedLockScreen().Subscribe([note] { note("lock"); });
        hub.RecievedUnlockScreen().Subscribe([note] { note("unlock"); });
        hub.OpenDeepLink().Subscribe([note](const std::string& l) { note("deepLink " + l); });
    }

    // Declared in the order of dependence: the loop refers to the scene and the stepper to the
    // loop, and members are destroyed the other way round.
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    std::vector<Seen> seen;
};

// Raises each event once from a foreign thread and joins it, so that everything is queued in a
// known order before the caller goes on.
void RaiseAllFromAnotherThread() {
    std::thread([] {
        NativeEventHandler_RaiseEngineStart("qv://start");
        NativeEventHandler_RaiseMemoryWarning();
        NativeEventHandler_RaiseEnteredBackground();
        NativeEventHandler_RaiseEnteredForeground();
        NativeEventHandler_RaiseTerminated();
        NativeEventHandler_RaiseOnResolved("{\"status\":\"success\"}");
        NativeEventHandler_RaiseBackButton();
        NativeEventHandler_RaiseConfigChanged("wrongWinSize", 800, 600);
        NativeEventHandler_RaiseDeviceTokenChanged("tok");
        NativeEventHandler_RaiseGoogleDriveRequestCompleted("r1", "[\"/a\"]");
        NativeEventHandler_RaiseGoogleDriveDownloadCompleted("r2", "[]");
        NativeEventHandler_RaiseLockScreen();
        NativeEventHandler_RaiseUnlockScreen();
        NativeEventHandler_RaiseOpenDeepLink("qv://link");
    }).join();
}

// The same order as the raises above, with the arguments joined as the recorders do it:
// "wrongWinSize", 800 and 600 become "config wrongWinSize 800x600". A new event needs a raise, a
// recorder and a line here.
const std::vector<Seen> ALL_SEEN = {
    {"engineStarted qv://start", true},   {"memoryWarning", true},
    {"background", true},                 {"foreground", true},
    {"terminated", true},                 {"resolved {\"status\":\"success\"}", true},
    {"back", true},                       {"config wrongWinSize 800x600", true},
    {"token tok", true},                  {"driveRequest r1 [\"/a\"]", true},
    {"driveDownload r2 []", true},        {"lock", true},
    {"unlock", true},                     {"deepLink qv://link", true},
};

TEST_F(ApplicationEventNativeTest, EveryNativeCallbackReachesTheHubOnTheMainThreadInTheNextFrame) {
    qv::ApplicationEventHandler hub;
    SubscribeAll(hub);
    qv::ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);
    RaiseAllFromAnotherThread();
    EXPECT_TRUE(seen.empty()) << "nothing runs on the native thread";
    stepper.Step(1);
    EXPECT_EQ(seen, ALL_SEEN);
    // Further frames must bring nothing new, or a call would have stayed queued after it ran.
    stepper.Step(3);
    EXPECT_EQ(seen.size(), ALL_SEEN.size()) << "each callback is raised once";
}

TEST_F(ApplicationEventNativeTest, CallbacksThatArriveBeforeTheHubAreRaisedOnceItIsPublished) {
    RaiseAllFromAnotherThread();
    // Frames pass with no hub published: the calls have to be held over them, neither dropped nor
    // raised into nothing.
    stepper.Step(3);
    qv::ApplicationEventHandler hub;
    SubscribeAll(hub);
    // Subscribing alone releases nothing; the held calls wait until the hub is published and a
    // frame runs.
    EXPECT_TRUE(seen.empty());
    qv::ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);
    stepper.Step(1);
    EXPECT_EQ(seen, ALL_SEEN);
    stepper.Step(2);
    EXPECT_EQ(seen.size(), ALL_SEEN.size());
}

TEST_F(ApplicationEventNativeTest, CallbacksFromTwoThreadsInOneFrameKeepTheirQueuedOrder) {
    qv::ApplicationEventHandler hub;
    SubscribeAll(hub);
    qv::ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);
    // Each thread is joined before the next one starts, so the queue order is certain and the
    // expected list can be exact.
    std::thread([] { NativeEventHandler_RaiseEnteredBackground(); }).join();
    std::thread([] { NativeEventHandler_RaiseDeviceTokenChanged("second"); }).join();
    std::thread([] { NativeEventHandler_RaiseEnteredForeground(); }).join();
    stepper.Step(1);
    EXPECT_EQ(seen, (std::vector<Seen>{{"background", true}, {"token second", true}, {"foreground", true}}));
}

TEST_F(ApplicationEventNativeTest, AFailingHandlerDoesNotStopTheOtherCallbacksOfTheFrame) {
    qv::ApplicationEventHandler hub;
    SubscribeAll(hub);
    // Added after the recorder of the same event, so "back" is noted as well as the exception
    // being thrown; "foreground" is queued behind it and must still arrive in the same step.
    hub.RecievedBackButton().Subscribe([] { throw std::runtime_error("page gone"); });
    qv::ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);
    std::thread([] {
        NativeEventHandler_RaiseBackButton();
        NativeEventHandler_RaiseEnteredForeground();
    }).join();
    stepper.Step(1);
    EXPECT_EQ(seen, (std::vector<Seen>{{"back", true}, {"foreground", true}}));
}

} // namespace
