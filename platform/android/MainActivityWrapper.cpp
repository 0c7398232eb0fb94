#include "platform/android/MainActivityWrapper.h"

#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/events/IApplicationEvent.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"
#include "native/Jni.h"
#include "native/NativeEventHandler.h"
#include "viewkit/LogText.h"

#include <functional>
#include <utility>

namespace qv {

namespace {

void Raise(std::function<void(IApplicationEvent&)> raise) {
    native::CallbackQueue::Shared().PostHeld([raise = std::move(raise)] {
        IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService();
        if (!hub) return false;
        raise(*hub);
        return true;
    });
}

std::string Text(const char* text) { return text ? text : ""; }

native::JavaObjectRef Activity() {
    try {
        native::JavaClassRef cls = native::Jni::FindClass(MainActivityWrapper::ACTIVITY_CLASS);
        if (!cls) return nullptr;
        const native::JavaMethodId getInstance = native::Jni::GetStaticMethodID(
            cls, "getInstance", "()Lcom/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper;");
        if (!getInstance) return nullptr;
        return native::Jni::CallStatic(getInstance).Object();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("MainActivityWrapper: no activity: ") + e.what());
        return nullptr;
    }
}

} // namespace

void MainActivityWrapper::Initialize() {
    engine::Log::Info("Setting controller callbacks!");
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
    SetOnResolvedCallback([](const char* json) {
        Raise([j = Text(json)](IApplicationEvent& hub) { hub.OnResolved(j); });
    });
    SetBackButtonCallback([] {
        engine::Log::Info("MainActivityWrapper: back button");
        Raise([](IApplicationEvent& hub) { hub.OnBackButton(); });
    });
    SetOnConfigChangedCallback([](const char* name, int32_t width, int32_t height) {
        Raise([n = Text(name), width, height](IApplicationEvent& hub) { hub.OnConfigChange(n, width, height); });
    });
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

void MainActivityWrapper::DisplayView() {
    native::JavaObjectRef activity = Activity();
    if (!activity) {
        engine::Log::Info("MainActivityInstance is null");
        return;
    }
    try {
        native::Jni::Call(activity, "activateView", "()V");
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("MainActivityWrapper: activateView failed: ") + e.what());
    }
}

bool MainActivityWrapper::IsChromebook() {
    native::JavaObjectRef activity = Activity();
    if (!activity) {
        engine::Log::Info("MainActivityInstance is null");
        return false;
    }
    try {
        return native::Jni::Call(activity, "isChromebook", "()Z").Bool();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("MainActivityWrapper: isChromebook failed: ") + e.what());
        return false;
    }
}

std::string MainActivityWrapper::GetUserLocale() {
    native::JavaObjectRef activity = Activity();
    if (!activity) {
        engine::Log::Info("MainActivityInstance is null");
        return "en-US";
    }
    try {
        const native::JavaValue locale = native::Jni::Call(activity, "getLocale", "()Ljava/lang/String;");
        return locale.IsNull() ? "en-US" : locale.String();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("MainActivityWrapper: getLocale failed: ") + e.what());
        return "en-US";
    }
}

std::optional<std::vector<std::int32_t>> MainActivityWrapper::GetWindowDimensiones() {
    native::JavaObjectRef activity = Activity();
    if (!activity) {
        engine::Log::Info("MainActivityInstance is null");
        return std::nullopt;
    }
    try {
        const native::JavaValue size = native::Jni::Call(activity, "getWinDimensiones", "()[I");
        if (size.IsNull()) return std::nullopt;
        return size.IntArray();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("MainActivityWrapper: getWinDimensiones failed: ") + e.what());
        return std::nullopt;
    }
}

namespace {

void CallActivity(const char* method, const std::vector<native::JavaValue>& args, const std::string& whatWithout) {
    native::JavaObjectRef activity = Activity();
    if (!activity) {
        engine::Log::Info("MainActivityInstance is null: " + whatWithout);
        return;
    }
    std::string signature = "(";
    for (std::size_t i = 0; i < args.size(); ++i) signature += "Ljava/lang/String;";
    signature += ")V";
    try {
        native::Jni::Call(activity, method, signature, args);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("MainActivityWrapper: ") + method + " failed: " + e.what());
    }
}

} // namespace

void MainActivityWrapper::LogFirebaseEvent(const std::string& key, const std::string& jsonProperties) {
    CallActivity("logFirebaseEvent", {key, jsonProperties}, "analytics event " + viewkit::LogText(key, 200) + " " + viewkit::LogText(jsonProperties));
}

void MainActivityWrapper::SetFirebaseUserProperty(const std::string& key, const std::string& value) {
    CallActivity("setFirebaseUserProperty", {key, value}, "analytics user property " + viewkit::LogText(key, 200) + " = " + viewkit::LogText(value));
}

void MainActivityWrapper::SetFirebaseUserId(const std::string& userId) {
    // The id names a person: it is passed on, never written to the log.
    CallActivity("setFirebaseUserId", {userId}, "analytics user id set");
}

void MainActivityWrapper::RequestFirebaseMessagingToken() {
    native::JavaClassRef plugin = native::Jni::FindClass(MESSAGING_CLASS);
    if (!plugin) {
        engine::Log::Info("MainActivityWrapper: no messaging plugin, no push token");
        return;
    }
    const char* signature = "(Lcom/quorvane/firebasemessaging/FirebaseMessagingPlugin$DeviceTokenListener;)V";
    for (int i = 0; i < 2; ++i) {
        auto listener = std::make_shared<native::JavaProxy>(
            TOKEN_LISTENER, [](const std::string&, const std::vector<native::JavaValue>& args) {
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
