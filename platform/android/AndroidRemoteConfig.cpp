#include "platform/android/AndroidRemoteConfig.h"

#include "engine/Log.h"
#include "native/Jni.h"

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
    auto listener = std::make_shared<native::JavaProxy>(
        "com.quorvane.remoteconfig.RemoteConfig$GetValueListener",
        [callback](const std::string&, const std::vector<native::JavaValue>& args) {
            if (callback) callback(!args.empty() && !args[0].IsNull() ? args[0].String() : std::string());
            return native::JavaValue();
        });
    try {
        native::Jni::CallStatic(cls, "getString",
                                "(Ljava/lang/String;Ljava/lang/String;Lcom/quorvane/remoteconfig/RemoteConfig$GetValueListener;)V",
                                {native::JavaValue(key), native::JavaValue(defaultValue), native::JavaValue(listener)});
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("AndroidRemoteConfig: getString failed: ") + e.what());
        if (callback) callback(defaultValue);
    }
}

} // namespace qv
