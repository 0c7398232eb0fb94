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

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using native::FakeJavaClass;
using native::JavaValue;

constexpr const char* kInstance = "()Lcom/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper;";

TEST(MainActivityWrapper, WithoutTheActivityEveryQuestionTakesItsFallback) {
    engine::LogCapture log;
    MainActivityBridge bridge;
    EXPECT_FALSE(bridge.IsChromebook());
    EXPECT_EQ(bridge.GetUserLocale(), "en-US");
    EXPECT_EQ(MainActivityWrapper::GetWindowDimensiones(), std::nullopt);
    bridge.DisplayView();
    bridge.LogFirebaseEvent("film_made", R"({"length":12})");
    bridge.SetFirebaseUserProperty("plan", "free");
    bridge.SetFirebaseUserId("user-1234");
    const auto& lines = log.Lines();
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.text.find("MainActivityInstance is null") != std::string::npos; }),
              6);
    EXPECT_TRUE(log.Contains("film_made")) << "without an activity the log is the sink";
    EXPECT_TRUE(log.Contains("plan"));
    for (const auto& line : lines) EXPECT_EQ(line.text.find("user-1234"), std::string::npos) << line.text;
}

TEST(MainActivityWrapper, AnalyticsTextCannotForgeLogLines) {
    engine::LogCapture log;
    MainActivityBridge bridge;
    bridge.LogFirebaseEvent("ev\nfake", "{\"a\":\"\\n\"}\n[ERROR] x");
    bridge.SetFirebaseUserProperty("k\n", "v\r\n[ERROR] y");
    EXPECT_TRUE(log.Contains("ev\\nfake"));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find_first_of("\n\r\x1b"), std::string::npos) << line.text;
}

TEST(MainActivityWrapper, TheActivityIsAskedThroughItsSingleton) {
    auto activity = std::make_shared<FakeJavaClass>(MainActivityWrapper::ACTIVITY_CLASS);
    auto& java = *activity->Prototype();
    java.Method("logFirebaseEvent", "(Ljava/lang/String;Ljava/lang/String;)V");
    java.Method("setFirebaseUserProperty", "(Ljava/lang/String;Ljava/lang/String;)V");
    java.Method("setFirebaseUserId", "(Ljava/lang/String;)V");
    java.Method("activateView", "()V");
    java.Method("isChromebook", "()Z", [](auto&) { return JavaValue(true); });
    java.Method("getLocale", "()Ljava/lang/String;", [](auto&) { return JavaValue(std::string("sv-SE")); });
    activity->StaticMethod("getInstance", kInstance, [object = activity->Prototype()](auto&) { return JavaValue(object); });
    native::Jni::RegisterClass(activity);
    MainActivityBridge bridge;
    bridge.SetFirebaseUserId("user-1234");
    bridge.LogFirebaseEvent("film_made", R"({"length":12})");
    bridge.SetFirebaseUserProperty("plan", "free");
    bridge.DisplayView();
    EXPECT_TRUE(bridge.IsChromebook());
    EXPECT_EQ(bridge.GetUserLocale(), "sv-SE");
    native::Jni::UnregisterClass(MainActivityWrapper::ACTIVITY_CLASS);

    ASSERT_EQ(java.CallsOf("setFirebaseUserId").size(), 1u);
    EXPECT_EQ(java.CallsOf("setFirebaseUserId")[0].args[0].String(), "user-1234");
    ASSERT_EQ(java.CallsOf("logFirebaseEvent").size(), 1u);
    EXPECT_EQ(java.CallsOf("logFirebaseEvent")[0].args[0].String(), "film_made");
    EXPECT_EQ(java.CallsOf("logFirebaseEvent")[0].args[1].String(), R"({"length":12})");
    ASSERT_EQ(java.CallsOf("setFirebaseUserProperty").size(), 1u);
    EXPECT_EQ(java.CallsOf("setFirebaseUserProperty")[0].args[1].String(), "free");
    EXPECT_EQ(java.CallsOf("activateView").size(), 1u);
}

TEST(MainActivityWrapper, ThePushTokenIsAskedTwiceAndEveryAnswerReachesTheHubOnTheMainThread) {
    native::CallbackQueue::Shared().Clear();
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
                             javaSide->RunOnJavaThread(
                                 [listener] { listener->Call("onDeviceToken", "(Ljava/lang/String;)V", {std::string("tok")}); });
                             return JavaValue();
                         });
    native::Jni::RegisterClass(plugin);
    MainActivityBridge().RequestFirebaseMessagingToken();
    plugin->JoinJavaThreads();
    native::Jni::UnregisterClass(MainActivityWrapper::MESSAGING_CLASS);
    EXPECT_EQ(plugin->CallsOf("getDeviceToken").size(), 2u);
    EXPECT_TRUE(tokens.empty()) << "nothing is raised on the Java thread";
    stepper.Step(1);
    EXPECT_EQ(tokens, (std::vector<std::pair<std::string, bool>>{{"tok", true}, {"tok", true}}));

    ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
    native::CallbackQueue::Shared().SetWakeUp(nullptr);
    native::CallbackQueue::Shared().Clear();
}

} // namespace
} // namespace qv
