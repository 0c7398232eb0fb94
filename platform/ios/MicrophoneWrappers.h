#pragma once
// The phone's microphone permission: the callback stays stored and hears every native answer.
#include <functional>

namespace qv {

class MicrophoneWrappers {
public:
    static inline std::function<void(bool)> MicrophoneAccessCallback;
    static void RequestMicrophoneAccess(std::function<void(bool)> callback) { MicrophoneAccessCallback = std::move(callback); }
    static void NativeCallback(bool status) {
        if (MicrophoneAccessCallback) MicrophoneAccessCallback(status);
    }
};

} // namespace qv
