#include "platform/android/AndroidMicrophone.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"
#include "native/Jni.h"
#include "platform/android/MainActivityWrapper.h"

#include <atomic>
#include <exception>
#include <memory>

namespace qv {

void AndroidMicrophone::PermissionToUseMicrophone(std::function<void(bool access)> callback) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto permissionCallback = std::make_shared<native::JavaProxy>(
        PERMISSION_LISTENER, [callback, answered](const std::string& method, const std::vector<native::JavaValue>& args) {
            if (method != "onPermissionResult" || answered->exchange(true)) return native::JavaValue();
            const bool access = !args.empty() && std::holds_alternative<bool>(args[0].Raw()) && args[0].Bool();
            native::CallbackQueue::Shared().Post([callback, access] {
                if (callback) callback(access);
            });
            return native::JavaValue();
        });
    try {
        native::JavaClassRef cls = native::Jni::FindClass(MainActivityWrapper::ACTIVITY_CLASS);
        native::JavaObjectRef activity;
        if (cls) activity = native::Jni::CallStatic(cls, "getInstance", MainActivityWrapper::INSTANCE_SIGNATURE).Object();
        if (!activity) {
            engine::Log::Info("AndroidMicrophone: no activity, no microphone permission");
        } else {
            native::Jni::Call(activity, "askForMicPermission", ASK_SIGNATURE, {native::JavaValue(permissionCallback)});
            return;
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("AndroidMicrophone: askForMicPermission failed: ") + e.what());
    }
    if (!answered->exchange(true) && callback) callback(false);
}

} // namespace qv
