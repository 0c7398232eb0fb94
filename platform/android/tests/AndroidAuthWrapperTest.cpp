/*
 * Drives both sign-in calls against fake Java helper classes and checks what the callback hears,
 * how often and on which thread. The fake login answers from a Java thread, the wrapper queues the
 * answer, and Drain delivers it on the test's thread. When the helper or its login method is
 * missing, the failure comes directly, without the queue.
 */
#include "platform/android/AndroidAuthWrapper.h"

#include "JavaAnswerTestSupport.h"
#include "engine/Log.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using native::FakeJavaClass;
using native::JavaValue;
using testing::Heard;
using testing::QueueScope;

// Holds the arguments of one callback call, so the checks can run after it has returned.
struct Result {
    bool success;
    engine::Json json;
};

// The order in each case matters: sign in, wait for the Java thread, check that nothing was heard
// yet, then drain and check the single answer.
TEST(AndroidAuthWrapper, EachHelperIsAskedWithItsArgumentAndAnswersOnceOnTheMainThread) {
    struct Case {
        const char* cls;
        bool apple;
        const char* argument;
        const char* javaMethod;
        const char* javaText;
        bool success;
        engine::Json json;
    };
    // On success the Java text lands under id_token, on an error under reason: onError with "The
    // user cancelled" gives success false, status "failure" and that text as the reason.
    const std::vector<Case> cases = {
        {AndroidAuthWrapper::APPLE_CLASS, true, "https://sign.example/auth?x=1", "onUserLoggedIn", "id-token-a", true,
         {{"status", "success"}, {"id_token", "id-token-a"}}},
        {AndroidAuthWrapper::GOOGLE_CLASS, false, "client-7.apps", "onUserLoggedIn", "id-token-g", true,
         {{"status", "success"}, {"id_token", "id-token-g"}}},
        {AndroidAuthWrapper::GOOGLE_CLASS, false, "client-7.apps", "onError", "The user cancelled", false,
         {{"status", "failure"}, {"reason", "The user cancelled"}}},
    };
    for (const Case& c : cases) {
        QueueScope queue;
        engine::LogCapture log;
        auto helper = std::make_shared<FakeJavaClass>(c.cls);
        // javaSide is a plain pointer because a shared one, stored in the helper's own method,
        // would keep the helper alive through a cycle. The test's own shared pointer outlives the
        // call.
        helper->StaticMethod("login", AndroidAuthWrapper::LOGIN_SIGNATURE, [&c, javaSide = helper.get()](const std::vector<JavaValue>& args) {
            auto listener = args[1].Object();
            const std::string text = c.javaText;
            const std::string method = c.javaMethod;
            // The helper answers twice: only the first answer counts.
            javaSide->RunOnJavaThread([listener, text, method] {
                listener->Call(method, "(Ljava/lang/String;)V", {text});
                listener->Call("onError", "(Ljava/lang/String;)V", {std::string("late")});
            });
            return JavaValue();
        });
        native::Jni::RegisterClass(helper);
        Heard<Result> heard;
        AndroidAuthWrapper wrapper;
        auto callback = [&](bool success, const engine::Json& json) { heard.Add({success, json}); };
        if (c.apple) {
            wrapper.SignInWithApple(c.argument, callback);
        } else {
            wrapper.SignInWithGoogle(c.argument, callback);
        }
        // Waits until both Java answers were given, so the zero count below means that they were
        // held back, not that they were still to come.
        helper->JoinJavaThreads();
        native::Jni::UnregisterClass(c.cls);

        const auto calls = helper->CallsOf("login");
        ASSERT_EQ(calls.size(), 1u) << c.cls;
        EXPECT_EQ(calls[0].args[0].String(), c.argument);
        auto proxy = std::dynamic_pointer_cast<native::JavaProxy>(calls[0].args[1].Object());
        // Stops the test here, since the next line would dereference a null proxy.
        ASSERT_NE(proxy, nullptr);
        EXPECT_TRUE(proxy->Implements(AndroidAuthWrapper::LOGIN_LISTENER));
        EXPECT_EQ(heard.Count(), 0u) << "nothing is answered on the Java thread";
        queue.Drain();
        ASSERT_EQ(heard.Count(), 1u) << c.cls << " " << c.javaMethod;
        EXPECT_EQ(heard.values[0].success, c.success);
        EXPECT_EQ(heard.values[0].json, c.json);
        EXPECT_TRUE(heard.AllOn(std::this_thread::get_id()));
        // Only the successful cases carry a token, so the check leaves error texts free to appear
        // in the log.
        EXPECT_FALSE(log.Contains(c.javaText) && c.success) << "the token stays out of the log";
    }
}

// Takes the two ways of having no login in turn: Apple without any class, then Google with a class
// that lacks the method. Both failures must be heard before anything is drained.
TEST(AndroidAuthWrapper, WithoutTheHelperOrItsLoginTheCallbackHearsAFailureAtOnce) {
    QueueScope queue;
    Heard<Result> heard;
    AndroidAuthWrapper wrapper;
    auto callback = [&](bool success, const engine::Json& json) { heard.Add({success, json}); };
    wrapper.SignInWithApple("https://sign.example/auth", callback);
    auto broken = std::make_shared<FakeJavaClass>(AndroidAuthWrapper::GOOGLE_CLASS); // no login method
    native::Jni::RegisterClass(broken);
    wrapper.SignInWithGoogle("client", callback);
    native::Jni::UnregisterClass(AndroidAuthWrapper::GOOGLE_CLASS);
    ASSERT_EQ(heard.Count(), 2u);
    for (const Result& r : heard.values) {
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.json.value("status", ""), "failure");
        // The wording of the reason is left open; it only must not be empty.
        EXPECT_FALSE(r.json.value("reason", "").empty());
    }
    // Zero drained entries show that neither failure was also queued as a second answer.
    EXPECT_EQ(queue.Drain(), 0u);
    EXPECT_EQ(heard.Count(), 2u);
}

} // namespace
} // namespace qv
