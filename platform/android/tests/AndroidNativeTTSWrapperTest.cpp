/*
 * Drives AndroidNativeTTSWrapper against a fake Java class whose listeners answer from Java
 * threads. Those answers wait in the shared callback queue until the test drains it, so the
 * asynchronous checks come in pairs: nothing heard after JoinJavaThreads, the answer present after
 * Drain. The first test follows the full path from construction through listing to speaking. The
 * second takes away the class or one method at a time and expects a log line plus a fallback
 * answer. The Java lookup outlives a single wrapper, so it has to be forgotten around each test.
 */
#include "platform/android/AndroidNativeTTSWrapper.h"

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

// The order matters: the failure cases pick texts by index, 0 for the class, 1 for the
// constructor, 2 for listVoices and 3 for speak.
constexpr const char* kTexts[] = {"nativetts_id is NULL", "constructorMethodID is NULL", "listVoicesMethodID is NULL",
                                  "speakMethodID is NULL"};

// The Java class as a test declares it; the wrapper looks it up afresh each time.
struct JavaHelper {
    std::shared_ptr<FakeJavaClass> cls = std::make_shared<FakeJavaClass>(AndroidNativeTTSWrapper::TTS_CLASS);
    // Drops whatever an earlier test looked up, so that the next wrapper resolves its ids against
    // this test's class.
    JavaHelper() { AndroidNativeTTSWrapper::ForgetJavaClass(); }
    ~JavaHelper() {
        // Joined first, because the thread bodies may still be calling listeners; only then is the
        // class unregistered and the lookup made from it dropped.
        cls->JoinJavaThreads();
        native::Jni::UnregisterClass(AndroidNativeTTSWrapper::TTS_CLASS);
        AndroidNativeTTSWrapper::ForgetJavaClass();
    }
    // Kept apart from the constructor so that a test can declare its methods first, or leave the
    // class unknown.
    void Register() { native::Jni::RegisterClass(cls); }
};

// One completed answer, with its fields in the order of the callback's arguments; the defaulted
// comparison lets a test check the whole list of answers at once.
struct Spoken {
    bool success;
    std::string path;
    int rate;
    int format;
    int channels;
    bool operator==(const Spoken&) const = default;
};

TEST(AndroidNativeTTSWrapper, TheHelperIsMadeAsksAndAnswersThroughTheMainThread) {
    QueueScope queue;
    JavaHelper java;
    java.cls->Constructor(AndroidNativeTTSWrapper::CONSTRUCTOR_SIGNATURE, [&java](const std::vector<JavaValue>& args) {
        auto listener = args[1].Object();
        // Even a helper reporting a failed start makes the wrapper ready.
        java.cls->RunOnJavaThread([listener] { listener->Call("onInit", "(Z)V", {false}); });
        // The made object is the prototype itself, so methods declared on it are the ones the
        // wrapper calls, and its call record shows them.
        return native::JavaObjectRef(java.cls->Prototype());
    });
    auto& object = *java.cls->Prototype();
    object.Method("listVoices", AndroidNativeTTSWrapper::LIST_VOICES_SIGNATURE, [](auto&) {
        // The second voice leaves out its gender, which must come back as "neutral" below.
        return JavaValue(std::string(R"([{"name":"sv-se-x-lfs","language":"sv-SE","engine":"com.device.tts","gender":"female"},
                                          {"name":"en-gb-x-rjs","language":"en-GB","engine":"com.device.tts"}])"));
    });
    object.Method("speak", AndroidNativeTTSWrapper::SPEAK_SIGNATURE, [&java](const std::vector<JavaValue>& args) {
        auto listener = args[3].Object();
        const std::string path = args[2].String() + "/line-1.wav";
        java.cls->RunOnJavaThread([listener, path] {
            listener->Call("onCompleted", "(ZLjava/lang/String;III)V", {true, path, int32_t{22050}, int32_t{2}, int32_t{1}});
            // A second, failing answer to the same request: it must be swallowed, leaving the
            // first as the one result.
            listener->Call("onCompleted", "(ZLjava/lang/String;III)V", {false, std::string(), int32_t{0}, int32_t{0}, int32_t{0}});
        });
        return JavaValue();
    });
    java.Register();
    engine::LogCapture log;
    AndroidNativeTTSWrapper wrapper;

    const auto made = java.cls->CallsOf("<init>");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].args[0].IsNull()) << "no engine activity outside the phone";
    auto init = std::dynamic_pointer_cast<native::JavaProxy>(made[0].args[1].Object());
    ASSERT_NE(init, nullptr);
    EXPECT_TRUE(init->Implements(AndroidNativeTTSWrapper::INIT_LISTENER));
    // Without the join, the check below could pass merely because onInit had not been called yet.
    java.cls->JoinJavaThreads();
    EXPECT_FALSE(wrapper.IsInitialized()) << "the report waits for the main thread";
    queue.Drain();
    EXPECT_TRUE(wrapper.IsInitialized());

    // Listing answers directly from the call, so no drain is needed here.
    const auto voices = wrapper.ListVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].voiceId(), "sv-se-x-lfs");
    EXPECT_EQ(voices[0].gender(), "female");
    EXPECT_EQ(voices[1].language(), "en-GB");
    EXPECT_EQ(voices[1].engineName(), "com.device.tts");
    EXPECT_EQ(voices[1].gender(), "neutral");

    Heard<Spoken> heard;
    wrapper.Speak("Hello there.", "en-gb-x-rjs", "/tmp/cache", [&](bool s, const std::string& p, int r, int f, int c) {
        heard.Add({s, p, r, f, c});
    });
    const auto spoken = object.CallsOf("speak");
    ASSERT_EQ(spoken.size(), 1u);
    // Speak takes the text first, the Java method the voice id first; a swap would still compile,
    // as both are strings.
    EXPECT_EQ(spoken[0].args[0].String(), "en-gb-x-rjs") << "voice id first";
    EXPECT_EQ(spoken[0].args[1].String(), "Hello there.");
    EXPECT_EQ(spoken[0].args[2].String(), "/tmp/cache");
    auto completed = std::dynamic_pointer_cast<native::JavaProxy>(spoken[0].args[3].Object());
    ASSERT_NE(completed, nullptr);
    EXPECT_TRUE(completed->Implements(AndroidNativeTTSWrapper::COMPLETED_LISTENER));
    java.cls->JoinJavaThreads();
    EXPECT_EQ(heard.Count(), 0u);
    queue.Drain();
    EXPECT_EQ(heard.values, (std::vector<Spoken>{{true, "/tmp/cache/line-1.wav", 22050, 2, 1}})) << "answered once";
    EXPECT_TRUE(heard.AllOn(std::this_thread::get_id()));
    for (const char* text : kTexts) EXPECT_FALSE(log.Contains(text)) << text;
}

TEST(AndroidNativeTTSWrapper, AMissingClassOrMethodIsLoggedAndAnsweredAsAFailure) {
    // Which parts of the Java class exist in a case, and the texts that must be logged; every text
    // not listed must be absent.
    struct Case {
        const char* name;
        bool registered;
        bool constructor;
        bool listVoices;
        bool speak;
        std::vector<const char*> logged;
    };
    const std::vector<Case> cases = {
        {"no class", false, false, false, false, {kTexts[0], kTexts[1], kTexts[2], kTexts[3]}},
        {"no constructor", true, false, true, true, {kTexts[1]}},
        {"no listVoices", true, true, false, true, {kTexts[2]}},
        {"no speak", true, true, true, false, {kTexts[3]}},
    };
    for (const Case& c : cases) {
        QueueScope queue;
        JavaHelper java;
        if (c.constructor) java.cls->Constructor(AndroidNativeTTSWrapper::CONSTRUCTOR_SIGNATURE);
        if (c.listVoices) {
            java.cls->Prototype()->Method("listVoices", AndroidNativeTTSWrapper::LIST_VOICES_SIGNATURE,
                                          [](auto&) { return JavaValue(std::string(R"([{"name":"a"}])")); });
        }
        if (c.speak) java.cls->Prototype()->Method("speak", AndroidNativeTTSWrapper::SPEAK_SIGNATURE);
        if (c.registered) java.Register();
        engine::LogCapture log;
        AndroidNativeTTSWrapper wrapper;
        for (const char* text : kTexts) {
            const bool expected = std::find(c.logged.begin(), c.logged.end(), text) != c.logged.end();
            EXPECT_EQ(log.Contains(text), expected) << c.name << ": " << text;
        }
        // The constructor flag also covers the "no class" row, where it is false too. Each half is
        // asked only where it must fail: "no speak" skips the listing, "no listVoices" skips the
        // speaking.
        if (!c.constructor || !c.listVoices) {
            EXPECT_TRUE(wrapper.ListVoices().empty()) << c.name;
        }
        if (!c.constructor || !c.speak) {
            Heard<bool> heard;
            wrapper.Speak("x", "a", "/tmp", [&](bool success, const std::string&, int, int, int) { heard.Add(success); });
            // Compared before the drain, so the failure has to be answered inside Speak and not
            // through the queue.
            EXPECT_EQ(heard.values, std::vector<bool>{false}) << c.name << ": answered at once, as a failure";
        }
        queue.Drain();
        // The fake constructor never calls onInit, so even a wrapper whose constructor was found
        // stays uninitialized after the drain.
        EXPECT_FALSE(wrapper.IsInitialized()) << c.name;
        // The set-up ran once for the wrapper: a second one logs nothing again.
        engine::LogCapture again;
        AndroidNativeTTSWrapper second;
        for (const char* text : kTexts) EXPECT_FALSE(again.Contains(text)) << c.name << ": " << text;
    }
}

} // namespace
} // namespace qv
