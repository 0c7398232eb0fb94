/*
 * Checks a Java-call layer from plain C++, with fakes standing in for the Java side. The tests
 * begin with signature parsing and the match between a value and a declared type, then go on to
 * whole calls: a fake class is given methods, usually registered, looked up by name, and called
 * through an id made from method name and signature. Registered classes are state shared through
 * the static Jni functions, so the fixture clears them after each of its tests. The last tests
 * deal with threads: a listener answered on another thread has its result queued until the main
 * thread drains it, and attachment is tracked per thread.
 */
#include "native/CallbackQueue.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using native::FakeJavaClass;
using native::FakeJavaObject;
using native::JavaException;
using native::JavaProxy;
using native::JavaSignature;
using native::JavaType;
using native::JavaValue;
using native::Jni;

class JniTest : public ::testing::Test {
protected:
    // The registry is reached through static functions and would outlive a test. A class left
    // registered here could make the tests that expect a null lookup find a fake instead.
    void TearDown() override { Jni::ClearClasses(); }
};

TEST(JavaSignatureTest, ParsesTheShapesTheApplicationUses) {
    struct Case {
        const char* signature;
        std::vector<std::string> arguments;
        std::string result;
    };
    // Each row gives a signature, its expected argument descriptors and its expected result. For
    // example "([BII)I" must split into "[B", "I", "I" with result "I": the bracket binds only to
    // the B after it, and the two I's are separate arguments.
    const Case cases[] = {
        {"()V", {}, "V"},
        {"()[I", {}, "[I"},
        {"(Ljava/lang/String;Ljava/lang/String;F)V", {"Ljava/lang/String;", "Ljava/lang/String;", "F"}, "V"},
        {"(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;", {"Ljava/lang/String;", "Ljava/lang/String;"}, "[Ljava/lang/String;"},
        {"(J)J", {"J"}, "J"},
        {"([BII)I", {"[B", "I", "I"}, "I"},
        {"(Ljava/lang/String;)[Lcom/quorvane/quorvanecalyrawrapper/QuorvaneCalyraWrapper$VoiceInfoWrapper;",
         {"Ljava/lang/String;"}, "[Lcom/quorvane/quorvanecalyrawrapper/QuorvaneCalyraWrapper$VoiceInfoWrapper;"},
        {"(Landroid/content/Context;Lcom/quorvane/nativetts/NativeTTS$OnInitListener;)V",
         {"Landroid/content/Context;", "Lcom/quorvane/nativetts/NativeTTS$OnInitListener;"}, "V"},
        {"(ZBCSD)Z", {"Z", "B", "C", "S", "D"}, "Z"},
    };
    for (const auto& c : cases) {
        auto parsed = JavaSignature::Parse(c.signature);
        std::vector<std::string> args;
        // Turning each parsed type back into its descriptor lets the parser be compared with plain
        // text, so a class name, its closing semicolon or an array bracket lost in parsing shows
        // up as a difference.
        for (const auto& a : parsed.arguments) args.push_back(a.Descriptor());
        EXPECT_EQ(args, c.arguments) << c.signature;
        EXPECT_EQ(parsed.result.Descriptor(), c.result) << c.signature;
    }
}

TEST(JavaSignatureTest, RejectsMalformedSignatures) {
    // Each string breaks one rule: parentheses are required, a result must follow them, void is
    // neither an argument nor an array element, a class name needs a body and a closing semicolon
    // and uses slashes, unknown letters are refused, nothing may trail the result, and arrays of
    // arrays are not accepted.
    for (const char* bad : {"", "V", "(", "()", "(V)V", "()[V", "(Ljava/lang/String)V", "(L;)V", "(Q)V", "()VV",
                            "(Ljava.lang.String;)V", "([[I)V"}) {
        EXPECT_THROW(JavaSignature::Parse(bad), JavaException) << bad;
    }
}

TEST(JavaValueTest, FitsOnlyTheTypeItsSignatureNames) {
    // A single descriptor is parsed by wrapping it as the only argument of a void method, so "Z"
    // becomes "(Z)V" and its type is arguments[0].
    auto type = [](const char* descriptor) { return JavaSignature::Parse(std::string("(") + descriptor + ")V").arguments[0]; };
    auto object = std::make_shared<FakeJavaObject>("a/B");
    struct Case {
        JavaValue value;
        const char* descriptor;
        bool fits;
    };
    // There is no widening or narrowing: an int32_t does not fit "J", nor a float "D", though Java
    // source would convert both. Null fits object types but not a primitive, and an object fits by
    // its class name, so an "a/B" object is refused where a String is declared.
    const Case cases[] = {
        {JavaValue(true), "Z", true},      {JavaValue(int32_t{1}), "Z", false},
        {JavaValue(int32_t{1}), "I", true}, {JavaValue(int64_t{1}), "I", false},
        {JavaValue(int64_t{1}), "J", true}, {JavaValue(int32_t{1}), "J", false},
        {JavaValue(1.5f), "F", true},      {JavaValue(1.5), "F", false},
        {JavaValue(1.5), "D", true},       {JavaValue(1.5f), "D", false},
        {JavaValue("x"), "Ljava/lang/String;", true}, {JavaValue::Null(), "Ljava/lang/String;", true},
        {JavaValue(object), "Ljava/lang/String;", false}, {JavaValue("x"), "La/B;", false},
        {JavaValue(object), "La/B;", true}, {JavaValue::Null(), "La/B;", true},
        {JavaValue::Null(), "I", false},
        {JavaValue(std::vector<std::string>{"a"}), "[Ljava/lang/String;", true},
        {JavaValue(std::vector<int32_t>{1}), "[Ljava/lang/String;", false},
        {JavaValue(std::vector<int32_t>{1}), "[I", true},
        {JavaValue(std::vector<uint8_t>{1}), "[B", true},
        {JavaValue(std::vector<native::JavaObjectRef>{object}), "[La/B;", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.Fits(type(c.descriptor)), c.fits) << c.value.ToString() << " as " << c.descriptor;
    }
    // Reading a value as another kind throws instead of converting.
    EXPECT_THROW(JavaValue("x").Int(), JavaException);
    // A null C string turns into Java null and not into an empty string, so the char pointer
    // constructor has to test the pointer before it reads the text.
    EXPECT_TRUE(JavaValue(static_cast<const char*>(nullptr)).IsNull());
}

TEST_F(JniTest, TheAndroidLayerIsAbsentOnLinux) {
    // One of the names is written with dots and the rest with slashes, so neither spelling may
    // find a class when nothing is registered.
    for (const char* name : {"com/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper",
                             "com.quorvane.quorvaneactivities.MediaShareIntents",
                             "com/quorvane/firebasemessaging/FirebaseMessagingPlugin",
                             "com/quorvane/oauth/AppleAuth", "com/quorvane/oauth/GoogleAuth",
                             "com/quorvane/nativetts/NativeTTS", "com/quorvane/remoteconfig/RemoteConfig",
                             "com/quorvane/googleintegration/drive/DrivePlugin",
                             "com/quorvane/quorvanecalyrawrapper/QuorvaneCalyraWrapper",
                             "android/content/res/AssetManager", "java/io/InputStream"}) {
        auto cls = Jni::FindClass(name);
        EXPECT_EQ(cls, nullptr) << name;
        // Lookups on a missing class give null ids; calling through them fails instead of crashing.
        auto id = Jni::GetStaticMethodID(cls, "getInstance", "()Ljava/lang/Object;");
        EXPECT_FALSE(id);
        // Both ways of calling are checked, through an id fetched earlier and through class, name
        // and signature in one step, because callers use either and both have to raise the same
        // catchable exception.
        EXPECT_THROW(Jni::CallStatic(id), JavaException);
        EXPECT_THROW(Jni::CallStatic(cls, "getInstance", "()Ljava/lang/Object;"), JavaException);
    }
}

TEST_F(JniTest, MissingClassFallbackPattern) {
    // The shape every wrapper uses: no singleton means the documented fallback and no call.
    auto locale = [] {
        // The class is looked up again on every run of the lambda. That is why the same lambda can
        // give the fallback, then the fake's answer, then the fallback again as the class is
        // registered and removed.
        auto cls = Jni::FindClass("com/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper");
        auto getInstance = Jni::GetStaticMethodID(cls, "getInstance",
                                                  "()Lcom/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper;");
        // A null id must not be called, since that throws, so the missing singleton is turned into
        // a null object here and handled by the check below.
        auto activity = getInstance ? Jni::CallStatic(getInstance).Object() : nullptr;
        auto getLocale = Jni::GetMethodID(cls, "getLocale", "()Ljava/lang/String;");
        // Both the object and the method id have to be present. Without this early return the call
        // below would throw for a null target instead of giving the default locale.
        if (!activity || !getLocale) return std::string("en-US");
        return Jni::Call(activity, getLocale).String();
    };
    EXPECT_EQ(locale(), "en-US");

    // The fake is created under its dotted name while the lambda looks it up with slashes, so this
    // also checks that the two spellings mean the same class.
    auto cls = std::make_shared<FakeJavaClass>("com.quorvane.quorvaneactivities.QuorvaneMainActivityWrapper");
    // Instance methods are put on the prototype object, static ones on the class. Here getInstance
    // hands out the prototype itself, so the getLocale call is recorded on it and can be counted
    // afterwards.
    cls->Prototype()->Method("getLocale", "()Ljava/lang/String;", [](auto&) { return JavaValue("pt-BR"); });
    cls->StaticMethod("getInstance", "()Lcom/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper;",
                      [activity = cls->Prototype()](auto&) { return JavaValue(activity); });
    Jni::RegisterClass(cls);
    EXPECT_EQ(locale(), "pt-BR");
    EXPECT_EQ(cls->Prototype()->CallsOf("getLocale").size(), 1u);

    // Removal uses the slash form although the class was created with dots, and the next lookup
    // must miss again.
    Jni::UnregisterClass("com/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper");
    EXPECT_EQ(locale(), "en-US");
}

TEST_F(JniTest, StaticCallsAreRecordedWithTypedArgumentsAndAnswered) {
    auto drive = std::make_shared<FakeJavaClass>("com/quorvane/googleintegration/drive/DrivePlugin");
    // The handler builds its answer from the argument it receives, so "dev" has to come back as
    // {"success":"dev"}. That proves the argument reached the handler, which a fixed answer would
    // not. The last two methods are declared without a handler.
    drive->StaticMethod("initialize", "(Ljava/lang/String;)Ljava/lang/String;",
                        [](const std::vector<JavaValue>& args) { return JavaValue("{\"success\":\"" + args[0].String() + "\"}"); })
        .StaticMethod("list", "(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;",
                      [](auto&) { return JavaValue(std::vector<std::string>{"/m/a.png", "/m/b.png"}); })
        .StaticMethod("requestFiles", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;F)V")
        .StaticMethod("uninitialize", "()V");
    Jni::RegisterClass(drive);

    auto cls = Jni::FindClass("com.quorvane.googleintegration.drive.DrivePlugin");
    // The lookup must return the very object that was registered, because the call records are
    // read from it at the end of the test.
    ASSERT_EQ(cls, drive);
    EXPECT_EQ(Jni::CallStatic(cls, "initialize", "(Ljava/lang/String;)Ljava/lang/String;", {JavaValue("dev")}).String(),
              "{\"success\":\"dev\"}");
    auto list = Jni::GetStaticMethodID(cls, "list", "(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;");
    ASSERT_TRUE(list);
    EXPECT_EQ(Jni::CallStatic(list, {JavaValue(""), JavaValue(".png")}).StringArray(),
              (std::vector<std::string>{"/m/a.png", "/m/b.png"}));
    auto request = Jni::GetStaticMethodID(cls, "requestFiles", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;F)V");
    // requestFiles has no handler and returns void, and the caller sees that as a null value. The
    // call still counts as made and is the third one recorded.
    EXPECT_TRUE(Jni::CallStatic(request, {JavaValue("id"), JavaValue(""), JavaValue("*.png"), JavaValue(5.0f)}).IsNull());

    // Wrong counts and kinds reach the caller and are not recorded.
    EXPECT_THROW(Jni::CallStatic(request, {JavaValue("id"), JavaValue(""), JavaValue("*.png"), JavaValue(int32_t{5})}), JavaException);
    // One argument where four are declared is refused before the call is recorded. The call above
    // has the right count but an int32_t in the float position, and is refused in the same way.
    EXPECT_THROW(Jni::CallStatic(request, {JavaValue("id")}), JavaException);
    // A method that exists under another signature is not found.
    EXPECT_FALSE(Jni::GetStaticMethodID(cls, "list", "(Ljava/lang/String;)[Ljava/lang/String;"));
    // Here name and signature both match, but list was declared static, so the instance lookup
    // must not find it.
    EXPECT_FALSE(Jni::GetMethodID(cls, "list", "(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;"));

    auto calls = drive->Calls();
    // The three records are initialize, list and requestFiles, in call order. The two refused
    // calls add nothing, which is why requestFiles sits at index 2 and is the last one.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].method, "requestFiles");
    EXPECT_EQ(calls[2].args, (std::vector<JavaValue>{JavaValue("id"), JavaValue(""), JavaValue("*.png"), JavaValue(5.0f)}));
    // The fake runs a call on the caller's own thread unless the handler moves work elsewhere.
    EXPECT_EQ(calls[2].thread, std::this_thread::get_id());
}

TEST_F(JniTest, ResultsOfTheWrongTypeAreReportedToTheCaller) {
    auto cls = std::make_shared<FakeJavaClass>("a/Broken");
    // The handler breaks its own signature by answering a string for "()I". The class is never
    // registered, since calls that are given the class pointer need no lookup by name.
    cls->StaticMethod("count", "()I", [](auto&) { return JavaValue("not a number"); })
        .StaticMethod("flag", "()Z");
    EXPECT_THROW(Jni::CallStatic(cls, "count", "()I"), JavaException);
    EXPECT_EQ(Jni::CallStatic(cls, "flag", "()Z").Bool(), false) << "unanswered methods give the zero value";
}

TEST_F(JniTest, ConstructorsFieldsAndObjectArrays) {
    auto wrapper = std::make_shared<FakeJavaClass>("com/quorvane/quorvanecalyrawrapper/QuorvaneCalyraWrapper");
    auto item = std::make_shared<FakeJavaObject>("com/quorvane/quorvanecalyrawrapper/QuorvaneCalyraWrapper$VoiceInfoWrapper");
    // The item needs only fields, as the code under test reads Key and Value directly and calls no
    // method on it.
    item->Field("Key", JavaValue("rate")).Field("Value", JavaValue("22050"));
    wrapper->Constructor("(Landroid/content/Context;)V");
    // The method is declared on the prototype but called further down on an object made by
    // NewObject, so new objects have to answer with what the prototype declares.
    wrapper->Prototype()->Method(
        "GetVoiceInfo",
        "(Ljava/lang/String;)[Lcom/quorvane/quorvanecalyrawrapper/QuorvaneCalyraWrapper$VoiceInfoWrapper;",
        [item](auto&) { return JavaValue(std::vector<native::JavaObjectRef>{item}); });
    Jni::RegisterClass(wrapper);

    auto cls = Jni::FindClass("com/quorvane/quorvanecalyrawrapper/QuorvaneCalyraWrapper");
    auto ctor = Jni::GetMethodID(cls, "<init>", "(Landroid/content/Context;)V");
    ASSERT_TRUE(ctor);
    // Null is accepted for the Context argument because it fits an object type, so no fake Context
    // is needed.
    auto engineObject = Jni::NewObject(ctor, {JavaValue::Null()});
    ASSERT_NE(engineObject, nullptr);
    auto info = Jni::GetMethodID(cls, "GetVoiceInfo",
                                 "(Ljava/lang/String;)[Lcom/quorvane/quorvanecalyrawrapper/QuorvaneCalyraWrapper$VoiceInfoWrapper;");
    auto items = Jni::Call(engineObject, info, {JavaValue("ella")}).ObjectArray();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Jni::GetField(items[0], "Key", "Ljava/lang/String;").String(), "rate");
    EXPECT_EQ(Jni::GetField(items[0], "Value", "Ljava/lang/String;").String(), "22050");
    // A field is found by name and type together: Value exists, but as a String, so asking for it
    // as "I" throws just as a missing name does.
    EXPECT_THROW(Jni::GetField(items[0], "Value", "I"), JavaException);
    EXPECT_THROW(Jni::GetField(items[0], "Missing", "I"), JavaException);
    EXPECT_THROW(Jni::Call(nullptr, info, {JavaValue("ella")}), JavaException);
    // Constructor calls are recorded on the class under the name "<init>", the same name used to
    // look the constructor up.
    EXPECT_EQ(wrapper->CallsOf("<init>").size(), 1u);
}

TEST_F(JniTest, AJavaThreadCallsBackThroughAProxyAndTheAnswerLandsOnTheMainThread) {
    // The remote-config helper answers its listener later, from a thread of its own.
    auto remoteConfig = std::make_shared<FakeJavaClass>("com/quorvane/remoteconfig/RemoteConfig");
    // The handler is kept by the fake class itself, so it captures a raw pointer to that class.
    // Capturing the shared pointer would make the class own itself and never be freed.
    remoteConfig->StaticMethod(
        "getString",
        "(Ljava/lang/String;Ljava/lang/String;Lcom/quorvane/remoteconfig/RemoteConfig$GetValueListener;)V",
        [javaSide = remoteConfig.get()](const std::vector<JavaValue>& args) {
            auto listener = args[2].Object();
            // The key "known" gives "remote" and another key gives the caller's default, so the
            // two questions asked below end in "remote" and "fallback".
            std::string value = args[0].String() == "known" ? "remote" : args[1].String();
            // The listener and the value are captured by copy because the handler returns, and its
            // locals end, possibly before the Java thread runs.
            javaSide->RunOnJavaThread([listener, value] {
                listener->Call("onValue", "(Ljava/lang/String;)V", {JavaValue(value)});
            });
            return JavaValue();
        });
    Jni::RegisterClass(remoteConfig);

    native::CallbackQueue queue;
    struct Answer {
        std::string value;
        std::thread::id listenerThread, deliveredThread;
    };
    std::vector<Answer> answers;
    std::mutex mutex;
    auto ask = [&](const std::string& key) {
        auto listener = std::make_shared<JavaProxy>(
            "com.quorvane.remoteconfig.RemoteConfig$GetValueListener",
            [&](const std::string& method, const std::vector<JavaValue>& args) {
                EXPECT_EQ(method, "onValue");
                // The thread id has to be taken here, on the listener's thread. Inside the posted
                // function it would already be the id of the draining thread.
                const auto listenerThread = std::this_thread::get_id();
                const std::string value = args.at(0).String();
                // The value and the thread id are copied into the posted function since they are
                // locals of a call that is over by the time the queue is drained. The answers
                // vector is taken by reference and outlives the drain.
                queue.Post([&, value, listenerThread] {
                    answers.push_back({value, listenerThread, std::this_thread::get_id()});
                });
                return JavaValue();
            });
        EXPECT_TRUE(listener->Implements("com/quorvane/remoteconfig/RemoteConfig$GetValueListener"));
        Jni::CallStatic(Jni::FindClass("com.quorvane.remoteconfig.RemoteConfig"), "getString",
                        "(Ljava/lang/String;Ljava/lang/String;Lcom/quorvane/remoteconfig/RemoteConfig$GetValueListener;)V",
                        {JavaValue(key), JavaValue("fallback"), JavaValue(listener)});
    };
    ask("known");
    ask("other");
    // Joining first means both listeners have posted before the checks, so the emptiness check is
    // not just a matter of timing and a single Drain delivers both answers.
    remoteConfig->JoinJavaThreads();
    EXPECT_TRUE(answers.empty()) << "nothing reaches the receiver before the main thread drains";

    queue.Drain();
    ASSERT_EQ(answers.size(), 2u);
    std::vector<std::string> values{answers[0].value, answers[1].value};
    // The order in which the two answers were posted is not part of the contract, so the values
    // are sorted before they are compared.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"fallback", "remote"}));
    for (const auto& a : answers) {
        // The listener must have run off the main thread and the delivery on it. Together the two
        // checks show that the queue, and not the listener, made the switch.
        EXPECT_NE(a.listenerThread, std::this_thread::get_id());
        EXPECT_EQ(a.deliveredThread, std::this_thread::get_id());
    }
}

TEST_F(JniTest, ThreadAttachmentIsPerThread) {
    EXPECT_FALSE(Jni::IsCurrentThreadAttached());
    Jni::AttachCurrentThread();
    // Starts as true so that the false expected below can only come from the other thread having
    // run and reported it.
    bool otherAttached = true;
    std::thread([&] { otherAttached = Jni::IsCurrentThreadAttached(); }).join();
    EXPECT_FALSE(otherAttached);
    EXPECT_TRUE(Jni::IsCurrentThreadAttached());
    Jni::DetachCurrentThread();
    EXPECT_FALSE(Jni::IsCurrentThreadAttached());

    auto cls = std::make_shared<FakeJavaClass>("a/B");
    bool attachedOnJavaThread = false;
    // The fake's Java threads count as attached without a call to AttachCurrentThread, as a thread
    // started by Java itself would. The join below is needed before the flag is read.
    cls->RunOnJavaThread([&] { attachedOnJavaThread = Jni::IsCurrentThreadAttached(); });
    cls->JoinJavaThreads();
    EXPECT_TRUE(attachedOnJavaThread);
}

} // namespace
