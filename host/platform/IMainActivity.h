#pragma once
// The phone's activity as the host asks it: the native receivers' set-up, showing the engine's
// view, device facts, analytics and the push token. The program installs the platform's bridge
// (platform/android); where none is installed the host takes the activity's fallbacks (not a
// Chromebook, "en-US", analytics and the token left out). Main thread only.
#include <string>

namespace qv {

class IMainActivity {
public:
    virtual ~IMainActivity() = default;

    virtual void Initialize() = 0;
    virtual void DisplayView() = 0;
    virtual bool IsChromebook() = 0;
    virtual std::string GetUserLocale() = 0;
    virtual void LogFirebaseEvent(const std::string& key, const std::string& jsonProperties) = 0;
    virtual void SetFirebaseUserProperty(const std::string& key, const std::string& value) = 0;
    virtual void SetFirebaseUserId(const std::string& userId) = 0;
    virtual void RequestFirebaseMessagingToken() = 0;

    // The installed activity; null when none is.
    static IMainActivity* Current() { return current_; }
    static void Provide(IMainActivity* activity) { current_ = activity; }

private:
    inline static IMainActivity* current_ = nullptr;
};

} // namespace qv
