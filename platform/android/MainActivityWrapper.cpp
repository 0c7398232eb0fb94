/*
 * Carries traffic both ways between the application and the Java activity. Inbound, the receivers
 * set by Initialize copy their text and queue an event for the hub through Raise. Outbound, the
 * questions and the analytics go through CallActivity, which works on the class, singleton and
 * method ids cached behind Java(). The cache fills on first use and stays until ForgetJavaLayer
 * empties it. The push token request stands apart: it looks up its own class and calls it
 * directly.
 */
#include "platform/android/MainActivityWrapper.h"

#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/events/IApplicationEvent.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"
#include "native/Jni.h"
#include "native/NativeEventHandler.h"
#include "viewkit/LogText.h"

#include <functional>
#include <optional>
#include <utility>

namespace qv {

namespace {

// Queues one event for the hub. The hub is looked up when the queue runs the function, not when
// the event arrives, so one published in between still gets it. The function returns false while
// there is no hub, which marks the event as not yet delivered, and true once it was raised.
void Raise(std::function<void(IApplicationEvent&)> raise) {
    native::CallbackQueue::Shared().PostHeld([raise = std::move(raise)] {
        IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService();
        if (!hub) return false;
        raise(*hub);
        return true;
    });
}

// Copies a C string while the native callback is still running, since the event is raised later,
// when the pointer may no longer be valid. Null becomes an empty string, because building a
// std::string from null is undefined.
std::string Text(const char* text) { return text ? text : ""; }

// The activity's class, singleton and method ids, looked up once; a null id stays null for the run.
struct JavaLayer {
    native::JavaClassRef mainActivityPointer_global_cid;
    // Null when getInstance is missing, fails or returns null; CallActivity then makes no Java
    // call.
    native::JavaObjectRef activityInstance;
    native::JavaMethodId activateViewIDIntPtr;
    native::JavaMethodId getWinDimensionesIntPtr;
    native::JavaMethodId isChrombookIntPtr;
    // Filled from getAutoRotationSetting, not from a method of its own name.
    native::JavaMethodId isScreenLockedPtr;
    native::JavaMethodId logFirebaseEventPtr;
    native::JavaMethodId setFirebaseUserPropertyPtr;
    native::JavaMethodId setFirebaseUserIdPtr;
    native::JavaMethodId getLocalePtr;
};

// Runs to the end whatever is missing: an absent singleton or method is logged and leaves a null
// entry, and the remaining lookups still take place. Callers must therefore test the entry they
// need.
JavaLayer SetUp() {
    JavaLayer layer;
    layer.mainActivityPointer_global_cid = native::Jni::FindClass(MainActivityWrapper::ACTIVITY_CLASS);
    const native::JavaClassRef& cls = layer.mainActivityPointer_global_cid;
    const native::JavaMethodId singletonID =
        native::Jni::GetStaticMethodID(cls, "getInstance", MainActivityWrapper::INSTANCE_SIGNATURE);
    if (!singletonID) engine::Log::Error("Can't find singletonID");
    native::JavaObjectRef singleton;
    // A failed call is logged and leaves singleton null, so it joins the null return in the check
    // below.
    if (singletonID) {
        try {
            singleton = native::Jni::CallStatic(singletonID).Object();
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("MainActivityWrapper: getInstance failed: ") + e.what());
        }
    }
    if (!singleton) {
        engine::Log::Error("Can't get singleton object");
    } else {
        engine::Log::Info("Creating GlobalRef for activityInstance");
        layer.activityInstance = std::move(singleton);
    }
    struct Lookup {
        // A pointer to member, so that one loop can fill a different field of the layer for each
        // row.
        native::JavaMethodId JavaLayer::*id;
        const char* name;
        const char* signature;
        const char* missing;
    };
    static constexpr Lookup kLookups[] = {
        {&JavaLayer::activateViewIDIntPtr, "activateView", "()V", "Can't get activate view method id"},
        {&JavaLayer::getWinDimensionesIntPtr, "getWinDimensiones", "()[I", "Can't get getWinDimensiones id"},
        {&JavaLayer::isChrombookIntPtr, "isChromebook", "()Z", "Can't get isChrombook method"},
        {&JavaLayer::isScreenLockedPtr, "getAutoRotationSetting", "()Z", "Can't get getAutoRotationSetting method"},
        {&JavaLayer::logFirebaseEventPtr, "logFirebaseEvent", "(Ljava/lang/String;Ljava/lang/String;)V",
         "Can't get logFirebaseEvent method"},
        {&JavaLayer::setFirebaseUserPropertyPtr, "setFirebaseUserProperty", "(Ljava/lang/String;Ljava/lang/String;)V",
         "Can't get setFirebaseUserProperty method"},
        {&JavaLayer::setFirebaseUserIdPtr, "setFirebaseUserId", "(Ljava/lang/String;)V", "Can't get setFirebaseUserId method"},
        {&JavaLayer::getLocalePtr, "getLocale", "()Ljava/lang/String;", "Can't get getLocale method"},
    };
    for (const Lookup& lookup : kLookups) {
        layer.*lookup.id = native::Jni::GetMethodID(cls, lookup.name, lookup.signature);
        if (!(layer.*lookup.id)) engine::Log::Error(lookup.missing);
    }
    return layer;
}

// Keeps the cache in one place, so that Java() fills the same object that ForgetJavaLayer()
// empties.
std::optional<JavaLayer>& Loaded() {
    static std::optional<JavaLayer> layer;
    return layer;
}

// A layer with null entries still counts as loaded, so a failed lookup is not repeated on each
// call. The returned reference is valid only until ForgetJavaLayer.
const JavaLayer& Java() {
    std::optional<JavaLayer>& layer = Loaded();
    if (!layer) layer = SetUp();
    return *layer;
}

// Calls one method of the singleton; none (logged) without the singleton, without the method id
// or when the call fails.
std::optional<native::JavaValue> CallActivity(native::JavaMethodId JavaLayer::*id, std::vector<native::JavaValue> args = {}) {
    const JavaLayer& java = Java();
    if (!java.activityInstance) {
        engine::Log::Info("MainActivityInstance is null");
        return std::nullopt;
    }
    const native::JavaMethodId& method = java.*id;
    // Nothing is logged here, because SetUp already logged the missing id when it filled the
    // cache.
    if (!method) return std::nullopt;
    // An exception becomes an empty optional, so callers have one failure case to handle, the same
    // as for a missing activity.
    try {
        return native::Jni::Call(java.activityInstance, method, args);
    } catch (const std::exception& e) {
        engine::Log::Warning("MainActivityWrapper: " + method.name + " failed: " + e.what());
        return std::nullopt;
    }
}

} // namespace

void MainActivityWrapper::Initialize() {
    // Fills the cache if it is still empty, so lookup errors reach the log before the receivers
    // are set.
    Java();
    engine::Log::Info("Setting controller callbacks!");
    // The receivers capture nothing and so depend on no object's lifetime. Text arrives as a C
    // pointer and is copied by Text before the event is queued.
    SetEngineStartCallbackDelegate([](const char* link) {
        engine::Log::Info("MainActivityWrapper: engine started");
        Raise([l = Text(link)](IApplicationEvent& hub) { hub.EngineStartEvent(l); });
    });
    SetMemoryCallbackDelegate([] {
        engine::Log::Info("MainActivityWrapper: memory warning");
        Raise([](IApplicationEvent& hub) { hub.MemoryWarningEvent(); });
    });
    SetEnteredBackgroundCallback([] {
        engine::Log::Info("MainActivityWrapper: entered background");
        Raise([](IApplicationEvent& hub) { hub.EnteredBackground(); });
    });
    SetEnteredForegroundCallback([] {
        engine::Log::Info("MainActivityWrapper: entered foreground");
        Raise([](IApplicationEvent& hub) { hub.EnteredForeground(); });
    });
    SetTerminatedCallback([] {
        engine::Log::Info("MainActivityWrapper: terminated");
        Raise([](IApplicationEvent& hub) { hub.Terminated(); });
    });
    // A null pointer reaches the hub as an empty string, so handlers of this event must cope with
    // text that is not JSON.
    SetOnResolvedCallback([](const char* json) {
        Raise([j = Text(json)](IApplicationEvent& hub) { hub.OnResolved(j); });
    });
    SetBackButtonCallback([] {
        engine::Log::Info("MainActivityWrapper: back button");
        Raise([](IApplicationEvent& hub) { hub.OnBackButton(); });
    });
    SetOnConfigChangedCallback([](const char* name, int32_t width, int32_t height) {
        // Only the name needs a copy through Text; width and height are captured by value.
        Raise([n = Text(name), width, height](IApplicationEvent& hub) { hub.OnConfigChange(n, width, height); });
    });
    // Raises the same hub event as the listeners in RequestFirebaseMessagingToken, so a token may
    // reach the handlers by either way.
    SetDeviceTokenChangedCallback([](const char* token) {
        Raise([t = Text(token)](IApplicationEvent& hub) { hub.OnNotificationTokenChanged(t); });
    });
    SetGoogleDriveRequestCallback([](const char* id, const char* json) {
        Raise([i = Text(id), j = Text(json)](IApplicationEvent& hub) { hub.OnGoogleDriveRequest(i, j); });
    });
    SetGoogleDriveDownloadCallback([](const char* id, const char* json) {
        Raise([i = Text(id), j = Text(json)](IApplicationEvent& hub) { hub.OnGoogleDriveDownload(i, j); });
    });
    SetLockScreenCallback([] {
        engine::Log::Info("MainActivityWrapper: screen locked");
        Raise([](IApplicationEvent& hub) { hub.OnLockScreen(); });
    });
    SetUnlockScreenCallback([] {
        engine::Log::Info("MainActivityWrapper: screen unlocked");
        Raise([](IApplicationEvent& hub) { hub.OnUnlockScreen(); });
    });
    SetOnOpenDeepLinkCallback([](const char* link) {
        Raise([l = Text(link)](IApplicationEvent& hub) { hub.OnOpenDeepLink(l); });
    });
}

void MainActivityWrapper::DisplayView() { CallActivity(&JavaLayer::activateViewIDIntPtr); }

bool MainActivityWrapper::IsChromebook() {
    const auto answer = CallActivity(&JavaLayer::isChrombookIntPtr);
    // The optional is tested first, so a missing activity, a missing method and a failed call read
    // the same as a real false.
    return answer && answer->Bool();
}

bool MainActivityWrapper::IsScreenLocked() {
    const auto answer = CallActivity(&JavaLayer::isScreenLockedPtr);
    return answer && answer->Bool();
}

std::string MainActivityWrapper::GetUserLocale() {
    const auto locale = CallActivity(&JavaLayer::getLocalePtr);
    // Two cases end in the fallback: no answer from CallActivity, and a Java null, which is tested
    // before String() reads the value.
    return locale && !locale->IsNull() ? locale->String() : std::string("en-US");
}

std::optional<std::vector<std::int32_t>> MainActivityWrapper::GetWindowDimensiones() {
    const auto size = CallActivity(&JavaLayer::getWinDimensionesIntPtr);
    // A Java null counts as no answer too, so a returned vector always comes from an array that
    // Java gave.
    if (!size || size->IsNull()) return std::nullopt;
    return size->IntArray();
}

namespace {

// Without the singleton the log is the analytics' sink.
void Analytics(native::JavaMethodId JavaLayer::*id, std::vector<native::JavaValue> args, const std::string& whatWithout) {
    // Tested here ahead of CallActivity so that the log line can carry the event itself. With a
    // singleton but no method id this test passes, and CallActivity then returns without a call
    // and without logging whatWithout.
    if (!Java().activityInstance) {
        engine::Log::Info("MainActivityInstance is null: " + whatWithout);
        return;
    }
    CallActivity(id, std::move(args));
}

} // namespace

// The braced values must stand in the order of the Java signature, key first. The log text is
// built before Analytics tests the singleton, so its formatting is done even when Java takes the
// event.
void MainActivityWrapper::LogFirebaseEvent(const std::string& key, const std::string& jsonProperties) {
    Analytics(&JavaLayer::logFirebaseEventPtr, {key, jsonProperties},
              "analytics event " + viewkit::LogText(key, 200) + " " + viewkit::LogText(jsonProperties));
}

void MainActivityWrapper::SetFirebaseUserProperty(const std::string& key, const std::string& value) {
    Analytics(&JavaLayer::setFirebaseUserPropertyPtr, {key, value},
              "analytics user property " + viewkit::LogText(key, 200) + " = " + viewkit::LogText(value));
}

void MainActivityWrapper::SetFirebaseUserId(const std::string& userId) {
    // The id names a person: it is passed on, never written to the log.
    Analytics(&JavaLayer::setFirebaseUserIdPtr, {userId}, "analytics user id set");
}

// May run the whole lookup, with its log lines, when the cache is still empty.
native::JavaObjectRef MainActivityWrapper::GetActivityInstance() { return Java().activityInstance; }

// Empties only the cache, so the next Java() runs SetUp again; the receivers set by Initialize are
// not touched. A reference obtained from Java() must not be used after this.
void MainActivityWrapper::ForgetJavaLayer() { Loaded().reset(); }

void MainActivityWrapper::RequestFirebaseMessagingToken() {
    // Looked up on each request and not kept in the cached layer, so ForgetJavaLayer has no effect
    // on it.
    native::JavaClassRef plugin = native::Jni::FindClass(MESSAGING_CLASS);
    if (!plugin) {
        engine::Log::Info("MainActivityWrapper: no messaging plugin, no push token");
        return;
    }
    const char* signature = "(Lcom/quorvane/firebasemessaging/FirebaseMessagingPlugin$DeviceTokenListener;)V";
    // Each round has its own listener and its own try, so a failure in the first does not stop the
    // second. When both are answered, the hub hears the token event twice.
    for (int i = 0; i < 2; ++i) {
        auto listener = std::make_shared<native::JavaProxy>(
            TOKEN_LISTENER, [](const std::string&, const std::vector<native::JavaValue>& args) {
                // No argument or a null token raises nothing. The method name is not looked at;
                // the first argument is taken as the token.
                if (!args.empty() && !args[0].IsNull()) {
                    Raise([token = args[0].String()](IApplicationEvent& hub) { hub.OnNotificationTokenChanged(token); });
                }
                return native::JavaValue();
            });
        try {
            native::Jni::CallStatic(plugin, "getDeviceToken", signature, {native::JavaValue(listener)});
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("MainActivityWrapper: getDeviceToken failed: ") + e.what());
        }
    }
}

} // namespace qv
