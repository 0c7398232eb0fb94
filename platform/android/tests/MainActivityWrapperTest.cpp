/*
 * Checks the activity wrapper and the bridge in front of it against fake Java classes and a
 * captured log. The activity is reached through a singleton that is looked up once and then kept,
 * whether it was found or not, so each activity test starts and ends by forgetting that state.
 * Where the singleton or a method is absent, the call takes a fixed fallback. The last test leaves
 * the activity out and follows a push token from a Java thread through the callback queue to the
 * hub.
 */
#include "platform/android/MainActivityBridge.h"
#include "platform/android/MainActivityWrapper.h"

#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/MainThread.h"
#include "engine/Scene.h"
#include "host/events/ApplicationEventHandler.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "native/CallbackQueue.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"
#include "native/NativeEventHandler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using native::FakeJavaClass;
using native::JavaValue;

constexpr const char* kInstance = MainActivityWrapper::INSTANCE_SIGNATURE;

// The activity's set-up runs once a run; each test starts as a new run.
struct FreshJavaLayer {
    FreshJavaLayer() { MainActivityWrapper::ForgetJavaLayer(); }
    ~FreshJavaLayer() {
        // Unregistered before the state is forgotten, so that a later set-up cannot find this
        // test's class again.
        native::Jni::UnregisterClass(MainActivityWrapper::ACTIVITY_CLASS);
        MainActivityWrapper::ForgetJavaLayer();
    }
};

// The texts for the eight methods, in the order in which the set-up looks them up; a test below
// relies on the positions. They are compared character for character, so the spelling must match
// the log.
constexpr const char* kMethodTexts[] = {
    "Can't get activate view method id", "Can't get getWinDimensiones id", "Can't get isChrombook method",
    "Can't get getAutoRotationSetting method", "Can't get logFirebaseEvent method", "Can't get setFirebaseUserProperty method",
    "Can't get setFirebaseUserId method", "Can't get getLocale method"};

TEST(MainActivityWrapper, WithoutTheActivityEveryQuestionTakesItsFallback) {
    FreshJavaLayer fresh;
    engine::LogCapture log;
    MainActivityBridge bridge;
    // Nobody has called Initialize: the first question runs the set-up itself, which is why the
    // log is captured before it.
    EXPECT_FALSE(bridge.IsChromebook());
    EXPECT_FALSE(MainActivityWrapper::IsScreenLocked());
    EXPECT_EQ(MainActivityWrapper::GetActivityInstance(), nullptr);
    EXPECT_EQ(bridge.GetUserLocale(), "en-US");
    EXPECT_EQ(MainActivityWrapper::GetWindowDimensiones(), std::nullopt);
    bridge.DisplayView();
    bridge.LogFirebaseEvent("film_made", R"({"length":12})");
    bridge.SetFirebaseUserProperty("plan", "free");
    bridge.SetFirebaseUserId("user-1234");
    const auto& lines = log.Lines();
    // Only a lower bound: nine calls are made above, and at least seven lines must report the
    // absent instance.
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.text.find("MainActivityInstance is null") != std::string::npos; }),
              7);
    EXPECT_TRUE(log.Contains("Can't find singletonID"));
    EXPECT_TRUE(log.Contains("Can't get singleton object"));
    EXPECT_TRUE(log.Contains("film_made")) << "without an activity the log is the sink";
    EXPECT_TRUE(log.Contains("plan"));
    // Event names and properties may go to the log, but the user id must not appear in any line.
    for (const auto& line : lines) EXPECT_EQ(line.text.find("user-1234"), std::string::npos) << line.text;
}

TEST(MainActivityWrapper, AnalyticsTextCannotForgeLogLines) {
    FreshJavaLayer fresh;
    engine::LogCapture log;
    MainActivityBridge bridge;
    // The raw line break must come out as a backslash and an "n", so "ev" and "fake" stay on one
    // line; the JSON brings both an escaped and a real break.
    bridge.LogFirebaseEvent("ev\nfake", "{\"a\":\"\\n\"}\n[ERROR] x");
    bridge.SetFirebaseUserProperty("k\n", "v\r\n[ERROR] y");
    EXPECT_TRUE(log.Contains("ev\\nfake"));
    // Line feed, carriage return and the escape character are refused in every captured line, the
    // set-up's own lines included.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find_first_of("\n\r\x1b"), std::string::npos) << line.text;
}

TEST(MainActivityWrapper, TheActivityIsAskedThroughItsSingleton) {
    FreshJavaLayer fresh;
    auto activity = std::make_shared<FakeJavaClass>(MainActivityWrapper::ACTIVITY_CLASS);
    auto& java = *activity->Prototype();
    java.Method("logFirebaseEvent", "(Ljava/lang/String;Ljava/lang/String;)V");
    java.Method("setFirebaseUserProperty", "(Ljava/lang/String;Ljava/lang/String;)V");
    java.Method("setFirebaseUserId", "(Ljava/lang/String;)V");
    java.Method("activateView", "()V");
    java.Method("isChromebook", "()Z", [](auto&) { return JavaValue(true); });
    java.Method("getLocale", "()Ljava/lang/String;", [](auto&) { return JavaValue(std::string("sv-SE")); });
    // No Java method here is named after the screen lock; IsScreenLocked gets its answer from this
    // setting, and true stays true.
    java.Method("getAutoRotationSetting", "()Z", [](auto&) { return JavaValue(true); });
    java.Method("getWinDimensiones", "()[I", [](auto&) { return JavaValue(std::vector<int32_t>{1280, 800}); });
    // The static method hands out the prototype, so the instance methods declared above are the
    // ones called and recorded.
    activity->StaticMethod("getInstance", kInstance, [object = activity->Prototype()](auto&) { return JavaValue(object); });
    native::Jni::RegisterClass(activity);
    MainActivityBridge bridge;
    bridge.SetFirebaseUserId("user-1234");
    bridge.LogFirebaseEvent("film_made", R"({"length":12})");
    bridge.SetFirebaseUserProperty("plan", "free");
    bridge.DisplayView();
    EXPECT_TRUE(bridge.IsChromebook());
    EXPECT_EQ(bridge.GetUserLocale(), "sv-SE");
    EXPECT_TRUE(MainActivityWrapper::IsScreenLocked());
    EXPECT_EQ(MainActivityWrapper::GetWindowDimensiones(), (std::vector<int32_t>{1280, 800}));
    // The very object that getInstance returned, not a copy of it.
    EXPECT_EQ(MainActivityWrapper::GetActivityInstance(), activity->Prototype());
    // All the calls above share one kept reference; asking the class each time would raise this
    // count.
    EXPECT_EQ(activity->CallsOf("getInstance").size(), 1u) << "the singleton is asked for once";

    ASSERT_EQ(java.CallsOf("setFirebaseUserId").size(), 1u);
    EXPECT_EQ(java.CallsOf("setFirebaseUserId")[0].args[0].String(), "user-1234");
    ASSERT_EQ(java.CallsOf("logFirebaseEvent").size(), 1u);
    EXPECT_EQ(java.CallsOf("logFirebaseEvent")[0].args[0].String(), "film_made");
    EXPECT_EQ(java.CallsOf("logFirebaseEvent")[0].args[1].String(), R"({"length":12})");
    ASSERT_EQ(java.CallsOf("setFirebaseUserProperty").size(), 1u);
    EXPECT_EQ(java.CallsOf("setFirebaseUserProperty")[0].args[1].String(), "free");
    EXPECT_EQ(java.CallsOf("activateView").size(), 1u);
}

TEST(MainActivityWrapper, TheSetUpLooksUpOnceAndAMissingMethodIsLoggedAndNeverCalled) {
    FreshJavaLayer fresh;
    auto activity = std::make_shared<FakeJavaClass>(MainActivityWrapper::ACTIVITY_CLASS);
    auto& java = *activity->Prototype();
    // Only two of the eight methods exist.
    java.Method("isChromebook", "()Z", [](auto&) { return JavaValue(true); });
    java.Method("setFirebaseUserId", "(Ljava/lang/String;)V");
    activity->StaticMethod("getInstance", kInstance, [object = activity->Prototype()](auto&) { return JavaValue(object); });
    native::Jni::RegisterClass(activity);
    engine::LogCapture log;
    // Run on its own before any question, so the captured errors are those of the lookups and
    // nothing else.
    MainActivityWrapper::Initialize();
    EXPECT_TRUE(log.Contains("Creating GlobalRef for activityInstance"));
    EXPECT_FALSE(log.Contains("Can't find singletonID"));
    std::vector<std::string> missing;
    for (const auto& line : log.Lines()) {
        // Only the error level counts here, which keeps notes such as the one about the GlobalRef
        // out of the exact list below.
        if (line.level == engine::LogLevel::Error) missing.push_back(line.text);
    }
    // Positions 2 and 6 are left out, since isChromebook and setFirebaseUserId are the two methods
    // that exist.
    EXPECT_EQ(missing, (std::vector<std::string>{kMethodTexts[0], kMethodTexts[1], kMethodTexts[3], kMethodTexts[4],
                                                 kMethodTexts[5], kMethodTexts[7]}))
        << "in lookup order, each missing one once";

    MainActivityBridge bridge;
    EXPECT_TRUE(bridge.IsChromebook());
    bridge.SetFirebaseUserId("user-1");
    // A missing method gives the same fallback as a missing activity: "en-US", false and no
    // dimensions.
    EXPECT_EQ(bridge.GetUserLocale(), "en-US");
    EXPECT_FALSE(MainActivityWrapper::IsScreenLocked());
    EXPECT_EQ(MainActivityWrapper::GetWindowDimensiones(), std::nullopt);
    bridge.DisplayView();
    bridge.LogFirebaseEvent("k", "{}");
    // The two calls are one to isChromebook and one to setFirebaseUserId; the other five requests
    // must stop before reaching Java.
    EXPECT_EQ(java.Calls().size(), 2u) << "a missing method is never called";
    EXPECT_EQ(activity->CallsOf("getInstance").size(), 1u);

    // A singleton absent at set-up stays absent; a class registered later is not looked at.
    MainActivityWrapper::ForgetJavaLayer();
    native::Jni::UnregisterClass(MainActivityWrapper::ACTIVITY_CLASS);
    // This question runs a new set-up while no class is registered, and that failed result is what
    // the wrapper keeps.
    EXPECT_FALSE(bridge.IsChromebook());
    native::Jni::RegisterClass(activity);
    // The class is back and would answer true, so false shows that the lookup was not repeated.
    EXPECT_FALSE(bridge.IsChromebook());
    EXPECT_EQ(MainActivityWrapper::GetActivityInstance(), nullptr);
    NativeEventHandler_Reset();
}

TEST(MainActivityWrapper, ASingletonThatIsNotReturnedLeavesEveryCallToItsFallback) {
    FreshJavaLayer fresh;
    auto activity = std::make_shared<FakeJavaClass>(MainActivityWrapper::ACTIVITY_CLASS);
    activity->Prototype()->Method("isChromebook", "()Z", [](auto&) { return JavaValue(true); });
    activity->StaticMethod("getInstance", kInstance); // answers null
    native::Jni::RegisterClass(activity);
    engine::LogCapture log;
    // The method exists and would say true; the false has to come from the missing instance, as
    // the empty call record at the end confirms.
    EXPECT_FALSE(MainActivityWrapper::IsChromebook());
    EXPECT_TRUE(log.Contains("Can't get singleton object"));
    EXPECT_FALSE(log.Contains("Creating GlobalRef for activityInstance"));
    EXPECT_TRUE(log.Contains("MainActivityInstance is null"));
    EXPECT_TRUE(activity->Prototype()->Calls().empty());
}

TEST(MainActivityWrapper, ThePushTokenIsAskedTwiceAndEveryAnswerReachesTheHubOnTheMainThread) {
    native::CallbackQueue::Shared().Clear();
    // Ties the queue to the engine here, so a frame delivers the tokens and no drain by hand is
    // needed.
    native::CallbackQueue::Shared().DrainOnEngineMainThread();
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    ApplicationEventHandler hub;
    std::vector<std::pair<std::string, bool>> tokens;
    hub.RecievedNotificationToken().Subscribe(
        [&](const std::string& t) { tokens.emplace_back(t, engine::MainThread::IsMainThread()); });
    ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);

    auto plugin = std::make_shared<FakeJavaClass>(MainActivityWrapper::MESSAGING_CLASS);
    plugin->StaticMethod("getDeviceToken", "(Lcom/quorvane/firebasemessaging/FirebaseMessagingPlugin$DeviceTokenListener;)V",
                         [javaSide = plugin.get()](const std::vector<JavaValue>& args) {
                             auto listener = args[0].Object();
                             // Each ask answers its own listener from a Java thread. The class
                             // stores this lambda, so it is captured as a raw pointer and not as
                             // an owner.
                             javaSide->RunOnJavaThread(
                                 [listener] { listener->Call("onDeviceToken", "(Ljava/lang/String;)V", {std::string("tok")}); });
                             return JavaValue();
                         });
    native::Jni::RegisterClass(plugin);
    // The bridge is a temporary, gone before the frame that raises the tokens, so the delivery
    // cannot depend on it.
    MainActivityBridge().RequestFirebaseMessagingToken();
    plugin->JoinJavaThreads();
    native::Jni::UnregisterClass(MainActivityWrapper::MESSAGING_CLASS);
    // One request makes two Java calls, so a count of one would mean that an ask was lost.
    EXPECT_EQ(plugin->CallsOf("getDeviceToken").size(), 2u);
    EXPECT_TRUE(tokens.empty()) << "nothing is raised on the Java thread";
    stepper.Step(1);
    // Two equal tokens are both raised: the answers are not merged, and subscribers have to cope
    // with a repeat.
    EXPECT_EQ(tokens, (std::vector<std::pair<std::string, bool>>{{"tok", true}, {"tok", true}}));

    // Withdrawn while the hub still exists; after that the queue is untied from the engine and
    // emptied, as it is shared with the other tests.
    ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
    native::CallbackQueue::Shared().SetWakeUp(nullptr);
    native::CallbackQueue::Shared().Clear();
}

} // namespace
} // namespace qv
