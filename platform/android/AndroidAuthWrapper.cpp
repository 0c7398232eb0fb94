#include "platform/android/AndroidAuthWrapper.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"
#include "native/Jni.h"

#include <atomic>
#include <exception>
#include <memory>

namespace qv {
namespace {

void Answer(const AuthWrapper::Completion& callback, bool success, const std::string& text) {
    if (!callback) return;
    if (success) {
        callback(true, engine::Json{{"status", "success"}, {"id_token", text}});
    } else {
        callback(false, engine::Json{{"status", "failure"}, {"reason", text}});
    }
}

std::string Text(const std::vector<native::JavaValue>& args) {
    return !args.empty() && std::holds_alternative<std::string>(args[0].Raw()) ? args[0].String() : std::string();
}

// The token is the caller's alone: no log line carries it.
void Login(const char* className, const std::string& argument, AuthWrapper::Completion callback) {
    native::JavaClassRef cls = native::Jni::FindClass(className);
    if (!cls) {
        engine::Log::Info(std::string("AndroidAuthWrapper: no sign-in helper ") + className);
        Answer(callback, false, "Sign-in is not available");
        return;
    }
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto onCompletedListener = std::make_shared<native::JavaProxy>(
        AndroidAuthWrapper::LOGIN_LISTENER,
        [callback, answered](const std::string& method, const std::vector<native::JavaValue>& args) {
            const bool success = method == "onUserLoggedIn";
            if ((!success && method != "onError") || answered->exchange(true)) return native::JavaValue();
            native::CallbackQueue::Shared().Post([callback, success, text = Text(args)] { Answer(callback, success, text); });
            return native::JavaValue();
        });
    try {
        native::Jni::CallStatic(cls, "login", AndroidAuthWrapper::LOGIN_SIGNATURE,
                                {native::JavaValue(argument), native::JavaValue(onCompletedListener)});
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("AndroidAuthWrapper: login of ") + className + " failed: " + e.what());
        if (!answered->exchange(true)) Answer(callback, false, e.what());
    }
}

} // namespace

void AndroidAuthWrapper::SignInWithApple(const std::string& authUrl, Completion callback) {
    Login(APPLE_CLASS, authUrl, std::move(callback));
}

void AndroidAuthWrapper::SignInWithGoogle(const std::string& clientId, Completion callback) {
    Login(GOOGLE_CLASS, clientId, std::move(callback));
}

} // namespace qv
