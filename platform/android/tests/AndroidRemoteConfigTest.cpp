/*
 * Checks that AndroidRemoteConfig passes a question to a static Java method and brings the answer
 * back through the shared callback queue. The first test lets a fake class answer from Java
 * threads and drains the queue by hand; the second has no usable Java side, so the default must be
 * answered within the call itself.
 */
#include "platform/android/AndroidRemoteConfig.h"

#include "JavaAnswerTestSupport.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace qv {
namespace {

using native::FakeJavaClass;
using native::JavaValue;

// The fake is declared under this exact text, parameter types and listener class included, so it
// has to change together with the Java method.
constexpr const char* kSignature =
    "(Ljava/lang/String;Ljava/lang/String;Lcom/quorvane/remoteconfig/RemoteConfig$GetValueListener;)V";

// Collects each answer with the thread it came on; locked so that an answer on a wrong thread is
// recorded properly and fails the check.
struct Answers {
    std::mutex lock;
    std::vector<std::string> values;
    std::vector<std::thread::id> threads;
    void Add(const std::string& value) {
        std::lock_guard guard(lock);
        values.push_back(value);
        threads.push_back(std::this_thread::get_id());
    }
};

TEST(AndroidRemoteConfig, TheJavaHelperIsAskedWithKeyDefaultAndListenerAndAnswersOnceOnTheMainThread) {
    testing::QueueScope queue;
    auto remote = std::make_shared<FakeJavaClass>(AndroidRemoteConfig::CONFIG_CLASS);
    // The lambda is stored in the class, so it captures a raw pointer; a shared one would make the
    // class own itself.
    remote->StaticMethod("getString", kSignature, [javaSide = remote.get()](const std::vector<JavaValue>& args) {
        auto listener = args[2].Object();
        // "banner" gets "remote-banner", while "other" gets its own default back, "fallback".
        const std::string value = args[0].String() == "banner" ? "remote-banner" : args[1].String();
        javaSide->RunOnJavaThread([listener, value] {
            listener->Call("onValue", "(Ljava/lang/String;)V", {value});
            // A repeated answer on the same listener; if it got through, "late" would show up in
            // the sorted list below.
            listener->Call("onValue", "(Ljava/lang/String;)V", {std::string("late")});
        });
        return JavaValue();
    });
    native::Jni::RegisterClass(remote);
    Answers answers;
    AndroidRemoteConfig config;
    config.GetConfigValue("banner", "none", [&](const std::string& v) { answers.Add(v); });
    config.GetConfigValue("other", "fallback", [&](const std::string& v) { answers.Add(v); });
    remote->JoinJavaThreads();
    // The class is gone before the drain, so a queued answer must not need it any more.
    native::Jni::UnregisterClass(AndroidRemoteConfig::CONFIG_CLASS);
    EXPECT_TRUE(answers.values.empty()) << "nothing is answered on the Java thread";
    queue.Drain();

    const auto calls = remote->CallsOf("getString");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0].String(), "banner");
    EXPECT_EQ(calls[0].args[1].String(), "none");
    // The two requests answer from Java threads of their own, so their order in the queue is not
    // fixed.
    std::sort(answers.values.begin(), answers.values.end());
    EXPECT_EQ(answers.values, (std::vector<std::string>{"fallback", "remote-banner"}));
    for (const auto& id : answers.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(AndroidRemoteConfig, WithoutTheJavaClassOrWhenItsCallFailsTheDefaultAnswersAtOnce) {
    Answers answers;
    AndroidRemoteConfig config;
    config.GetConfigValue("banner", "plain", [&](const std::string& v) { answers.Add(v); });
    auto broken = std::make_shared<FakeJavaClass>(AndroidRemoteConfig::CONFIG_CLASS);
    native::Jni::RegisterClass(broken); // no getString: the call throws
    config.GetConfigValue("banner", "second", [&](const std::string& v) { answers.Add(v); });
    native::Jni::UnregisterClass(AndroidRemoteConfig::CONFIG_CLASS);
    // No drain comes before this check: both defaults must have been answered already, in the
    // order of the calls.
    EXPECT_EQ(answers.values, (std::vector<std::string>{"plain", "second"}));
    for (const auto& id : answers.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

} // namespace
} // namespace qv
