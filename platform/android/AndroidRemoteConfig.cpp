/*
 * Asks a static Java method for one configuration value and hands the answer to the caller's
 * callback through the shared callback queue. The Java listener and the failure path share one
 * atomic flag, so whichever sets it first is the only one to answer.
 */
#include "platform/android/AndroidRemoteConfig.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"
#include "native/Jni.h"

#include <atomic>
#include <memory>

namespace qv {

void AndroidRemoteConfig::GetConfigValue(const std::string& key, const std::string& defaultValue,
                                         ValueCallback callback) {
    native::JavaClassRef cls = native::Jni::FindClass(CONFIG_CLASS);
    if (!cls) {
        engine::Log::Info("AndroidRemoteConfig: no remote configuration, default value for " + key);
        if (callback) callback(defaultValue);
        return;
    }
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto listener = std::make_shared<native::JavaProxy>(
        "com.quorvane.remoteconfig.RemoteConfig$GetValueListener",
        [callback, answered](const std::string& method, const std::vector<native::JavaValue>& args) {
            // The name is tested first, so a call to another listener method does not use up the
            // flag. exchange returns the old value, so a second onValue gets true and is dropped.
            if (method != "onValue" || answered->exchange(true)) return native::JavaValue();
            // A missing or non-string argument becomes an empty string, not the default value.
            std::string value = !args.empty() && std::holds_alternative<std::string>(args[0].Raw()) ? args[0].String() : "";
            native::CallbackQueue::Shared().Post([callback, value = std::move(value)] {
                if (callback) callback(value);
            });
            return native::JavaValue();
        });
    try {
        native::Jni::CallStatic(cls, "getString",
                                "(Ljava/lang/String;Ljava/lang/String;Lcom/quorvane/remoteconfig/RemoteConfig$GetValueListener;)V",
                                {native::JavaValue(key), native::JavaValue(defaultValue), native::JavaValue(listener)});
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("AndroidRemoteConfig: getString failed: ") + e.what());
        // Java may have answered before the call threw; the flag then keeps the default from
        // following as a second answer.
        if (!answered->exchange(true) && callback) callback(defaultValue);
    }
}

} // namespace qv
