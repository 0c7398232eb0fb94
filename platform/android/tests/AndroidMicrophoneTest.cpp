/*
 * Checks the microphone permission request against a fake activity. The activity's object receives
 * a listener, answers it from a Java thread, and the result reaches the callback only when the
 * queue is drained. Without the activity or its method the callback hears false before the call
 * returns. Each test must unregister the fake class, since the registration would outlast it.
 */
#include "platform/android/AndroidMicrophone.h"
#include "platform/android/MainActivityWrapper.h"

#include "JavaAnswerTestSupport.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using native::FakeJavaClass;
using native::JavaValue;
using testing::Heard;
using testing::QueueScope;

// Builds a fake activity whose getInstance returns its prototype object, the one on which the
// tests put instance methods. It is not registered yet, so a test can add methods first.
std::shared_ptr<FakeJavaClass> Activity() {
    auto activity = std::make_shared<FakeJavaClass>(MainActivityWrapper::ACTIVITY_CLASS);
    activity->StaticMethod("getInstance", MainActivityWrapper::INSTANCE_SIGNATURE,
                           [object = activity->Prototype()](auto&) { return JavaValue(object); });
    return activity;
}

TEST(AndroidMicrophone, TheActivityIsAskedWithTheListenerAndItsAnswerArrivesOnceOnTheMainThread) {
    // Both answers are tried, so a wrapper that gave a fixed result would fail one round.
    for (const bool granted : {true, false}) {
        QueueScope queue;
        auto activity = Activity();
        activity->Prototype()->Method("askForMicPermission", AndroidMicrophone::ASK_SIGNATURE,
                                      [granted, javaSide = activity.get()](const std::vector<JavaValue>& args) {
                                          auto listener = args[0].Object();
                                          javaSide->RunOnJavaThread([listener, granted] {
                                              listener->Call("onPermissionResult", "(Z)V", {granted});
                                              // The second answer is the opposite of the first, so
                                              // taking the wrong one would show: with granted true
                                              // the listener hears true, then false, and only
                                              // {true} passes.
                                              listener->Call("onPermissionResult", "(Z)V", {!granted});
                                          });
                                          return JavaValue();
                                      });
        native::Jni::RegisterClass(activity);
        Heard<bool> heard;
        AndroidMicrophone::PermissionToUseMicrophone([&](bool access) { heard.Add(access); });
        // Both answers are given by the time this returns, so the zero count below proves that
        // they wait in the queue.
        activity->JoinJavaThreads();
        native::Jni::UnregisterClass(MainActivityWrapper::ACTIVITY_CLASS);

        const auto calls = activity->Prototype()->CallsOf("askForMicPermission");
        ASSERT_EQ(calls.size(), 1u);
        auto proxy = std::dynamic_pointer_cast<native::JavaProxy>(calls[0].args[0].Object());
        ASSERT_NE(proxy, nullptr);
        EXPECT_TRUE(proxy->Implements(AndroidMicrophone::PERMISSION_LISTENER));
        EXPECT_EQ(activity->CallsOf("getInstance").size(), 1u);
        EXPECT_EQ(heard.Count(), 0u) << "nothing is answered on the Java thread";
        queue.Drain();
        EXPECT_EQ(heard.values, std::vector<bool>{granted});
        EXPECT_TRUE(heard.AllOn(std::this_thread::get_id()));
    }
}

// The first request finds no activity class; the second finds one whose object lacks the method.
// Each must add one false.
TEST(AndroidMicrophone, WithoutTheActivityOrItsMethodTheAnswerIsARefusalAtOnce) {
    QueueScope queue;
    Heard<bool> heard;
    AndroidMicrophone::PermissionToUseMicrophone([&](bool access) { heard.Add(access); });
    auto activity = Activity(); // no askForMicPermission
    native::Jni::RegisterClass(activity);
    AndroidMicrophone::PermissionToUseMicrophone([&](bool access) { heard.Add(access); });
    native::Jni::UnregisterClass(MainActivityWrapper::ACTIVITY_CLASS);
    EXPECT_EQ(heard.values, (std::vector<bool>{false, false}));
    // Nothing was queued, so both refusals came straight from the calls.
    EXPECT_EQ(queue.Drain(), 0u);
}

} // namespace
} // namespace qv
