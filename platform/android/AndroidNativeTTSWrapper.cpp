#include "platform/android/AndroidNativeTTSWrapper.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"

#include <exception>
#include <optional>
#include <utility>

namespace qv {
namespace {

struct JavaClass {
    native::JavaClassRef nativeTTS_cls;
    native::JavaMethodId constructorMethodID;
    native::JavaMethodId listVoicesMethodID;
    native::JavaMethodId speakMethodID;
};

JavaClass SetUp() {
    JavaClass java;
    java.nativeTTS_cls = native::Jni::FindClass(AndroidNativeTTSWrapper::TTS_CLASS);
    if (!java.nativeTTS_cls) engine::Log::Error("nativetts_id is NULL");
    java.constructorMethodID =
        native::Jni::GetMethodID(java.nativeTTS_cls, "<init>", AndroidNativeTTSWrapper::CONSTRUCTOR_SIGNATURE);
    if (!java.constructorMethodID) engine::Log::Error("constructorMethodID is NULL");
    java.listVoicesMethodID =
        native::Jni::GetMethodID(java.nativeTTS_cls, "listVoices", AndroidNativeTTSWrapper::LIST_VOICES_SIGNATURE);
    if (!java.listVoicesMethodID) engine::Log::Error("listVoicesMethodID is NULL");
    java.speakMethodID = native::Jni::GetMethodID(java.nativeTTS_cls, "speak", AndroidNativeTTSWrapper::SPEAK_SIGNATURE);
    if (!java.speakMethodID) engine::Log::Error("speakMethodID is NULL");
    return java;
}

std::optional<JavaClass>& Loaded() {
    static std::optional<JavaClass> java;
    return java;
}

const JavaClass& Java() {
    std::optional<JavaClass>& java = Loaded();
    if (!java) java = SetUp();
    return *java;
}

int IntArgument(const std::vector<native::JavaValue>& args, std::size_t i) {
    return i < args.size() && std::holds_alternative<int32_t>(args[i].Raw()) ? args[i].Int() : 0;
}

} // namespace

AndroidNativeTTSWrapper::AndroidNativeTTSWrapper() {
    const JavaClass& java = Java();
    if (!java.constructorMethodID) return;
    // Only the report counts, not its flag: a helper that started badly fails its lines instead.
    auto onInitListener = std::make_shared<native::JavaProxy>(
        INIT_LISTENER, [flag = initialized_](const std::string& method, const std::vector<native::JavaValue>&) {
            if (method == "onInit") native::CallbackQueue::Shared().Post([flag] { flag->store(true); });
            return native::JavaValue();
        });
    // The engine's activity: none outside the phone.
    const native::JavaValue activity = native::JavaValue::Null();
    try {
        nativeTTS_instance = native::Jni::NewObject(java.constructorMethodID, {activity, native::JavaValue(onInitListener)});
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("AndroidNativeTTSWrapper: the speech helper could not be created: ") + e.what());
    }
}

std::vector<VoiceInfo> AndroidNativeTTSWrapper::ListVoices() const {
    const JavaClass& java = Java();
    if (!nativeTTS_instance || !java.listVoicesMethodID) return {};
    try {
        const native::JavaValue list = native::Jni::Call(nativeTTS_instance, java.listVoicesMethodID);
        if (list.IsNull()) return {};
        return ParseVoiceJSON(list.String());
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("AndroidNativeTTSWrapper: listVoices failed: ") + e.what());
        return {};
    }
}

void AndroidNativeTTSWrapper::Speak(const std::string& text, const std::string& voiceId, const std::string& filePath,
                                    CompletedListener listener) {
    const JavaClass& java = Java();
    if (!nativeTTS_instance || !java.speakMethodID) {
        engine::Log::Warning("AndroidNativeTTSWrapper: no speech helper for voice " + voiceId);
        if (listener) listener(false, "", 0, 0, 0);
        return;
    }
    // The helper's answer is taken once, whatever it calls afterwards.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto onCompletedListener = std::make_shared<native::JavaProxy>(
        COMPLETED_LISTENER, [listener, answered](const std::string& method, const std::vector<native::JavaValue>& args) {
            if (method != "onCompleted" || answered->exchange(true)) return native::JavaValue();
            const bool success = !args.empty() && std::holds_alternative<bool>(args[0].Raw()) && args[0].Bool();
            std::string path = args.size() > 1 && std::holds_alternative<std::string>(args[1].Raw()) ? args[1].String() : "";
            const int sampleRate = IntArgument(args, 2);
            const int audioFormat = IntArgument(args, 3);
            const int channels = IntArgument(args, 4);
            native::CallbackQueue::Shared().Post([listener, success, path = std::move(path), sampleRate, audioFormat, channels] {
                if (listener) listener(success, path, sampleRate, audioFormat, channels);
            });
            return native::JavaValue();
        });
    try {
        native::Jni::Call(nativeTTS_instance, java.speakMethodID,
                          {native::JavaValue(voiceId), native::JavaValue(text), native::JavaValue(filePath),
                           native::JavaValue(onCompletedListener)});
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("AndroidNativeTTSWrapper: speak failed: ") + e.what());
        if (!answered->exchange(true) && listener) listener(false, "", 0, 0, 0);
    }
}

void AndroidNativeTTSWrapper::ForgetJavaClass() { Loaded().reset(); }

} // namespace qv
