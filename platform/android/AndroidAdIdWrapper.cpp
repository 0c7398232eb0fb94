#include "platform/android/AndroidAdIdWrapper.h"

#include "engine/Log.h"
#include "native/Jni.h"
#include "platform/android/MainActivityWrapper.h"

#include <exception>

namespace qv {

void AndroidAdIdWrapper::GetAdIdentifier(Completion callback) {
    std::optional<std::string> id;
    try {
        native::JavaClassRef cls = native::Jni::FindClass(MainActivityWrapper::ACTIVITY_CLASS);
        native::JavaObjectRef activity;
        if (cls) activity = native::Jni::CallStatic(cls, "getInstance", MainActivityWrapper::INSTANCE_SIGNATURE).Object();
        if (activity) {
            const native::JavaValue value = native::Jni::Call(activity, "getAdvertiserId", "()Ljava/lang/String;");
            if (!value.IsNull()) id = value.String();
        } else {
            engine::Log::Info("AndroidAdIdWrapper: no activity, no advertiser id");
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("AndroidAdIdWrapper: getAdvertiserId failed: ") + e.what());
    }
    if (callback) callback(id);
}

} // namespace qv
