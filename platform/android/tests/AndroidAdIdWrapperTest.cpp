/*
 * Runs GetAdIdentifier against a fake activity class in four situations and checks that the
 * callback is called exactly once, before the call returns, with the id or with none. Each case
 * builds its own fake and unregisters it before the checks.
 */
#include "platform/android/AndroidAdIdWrapper.h"
#include "platform/android/MainActivityWrapper.h"

#include "native/FakeJavaClass.h"
#include "native/Jni.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using native::FakeJavaClass;
using native::JavaValue;

TEST(AndroidAdIdWrapper, TheActivitysAdvertiserIdIsAnsweredAtOnceOrNone) {
    struct Case {
        const char* name;
        // registered decides whether the class can be found, hasMethod whether its object offers
        // getAdvertiserId; answer is used only with hasMethod.
        bool registered;
        bool hasMethod;
        JavaValue answer;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"the activity's id", true, true, JavaValue(std::string("38400000-8cf0-11bd-b23e-10b96e40000d")),
         "38400000-8cf0-11bd-b23e-10b96e40000d"},
        {"a null id", true, true, JavaValue::Null(), std::nullopt},
        {"no such method", true, false, JavaValue::Null(), std::nullopt},
        {"no activity", false, false, JavaValue::Null(), std::nullopt},
    };
    for (const Case& c : cases) {
        auto activity = std::make_shared<FakeJavaClass>(MainActivityWrapper::ACTIVITY_CLASS);
        activity->StaticMethod("getInstance", MainActivityWrapper::INSTANCE_SIGNATURE,
                               [object = activity->Prototype()](auto&) { return JavaValue(object); });
        if (c.hasMethod) {
            activity->Prototype()->Method("getAdvertiserId", "()Ljava/lang/String;", [&c](auto&) { return c.answer; });
        }
        if (c.registered) native::Jni::RegisterClass(activity);
        int calls = 0;
        // Starts with a value that no case expects, so a callback that never runs fails this check
        // even where none is expected.
        std::optional<std::string> id = "unset";
        AndroidAdIdWrapper().GetAdIdentifier([&](const std::optional<std::string>& answer) {
            ++calls;
            id = answer;
        });
        native::Jni::UnregisterClass(MainActivityWrapper::ACTIVITY_CLASS);
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(id, c.expected) << c.name;
        // The first two rows expect one Java call, the last two none, whether the method or the
        // whole class is missing.
        EXPECT_EQ(activity->Prototype()->CallsOf("getAdvertiserId").size(), c.hasMethod ? 1u : 0u) << c.name;
    }
}

} // namespace
} // namespace qv
