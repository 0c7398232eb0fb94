#pragma once
// The bridge to the phone's activity: registers the application's receivers with the native
// event library and asks the Java activity for device facts. The activity's class, singleton and
// method ids are looked up once, on first use; where the Java activity or one of its methods is
// absent (on Linux) every question takes its stated fallback and makes no Java call.
#include "native/JavaObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class MainActivityWrapper {
public:
    static constexpr const char* ACTIVITY_CLASS = "com.quorvane.quorvaneactivities.QuorvaneMainActivityWrapper";
    static constexpr const char* INSTANCE_SIGNATURE = "()Lcom/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper;";
    static constexpr const char* MESSAGING_CLASS = "com.quorvane.firebasemessaging.FirebaseMessagingPlugin";
    static constexpr const char* TOKEN_LISTENER = "com.quorvane.firebasemessaging.FirebaseMessagingPlugin$DeviceTokenListener";

    // Registers the 14 receivers. Each hands its event to the main thread, where it is raised on
    // the published hub; an event that comes before the hub waits for it.
    static void Initialize();
    // Shows the native view ("activateView").
    static void DisplayView();
    // False, with a log line, without an activity.
    static bool IsChromebook();
    // The auto-rotation setting ("getAutoRotationSetting"); false, with a log line, without an activity.
    static bool IsScreenLocked();
    // "en-US", with a log line, without an activity.
    static std::string GetUserLocale();
    // Width then height; none (logged) without an activity.
    static std::optional<std::vector<std::int32_t>> GetWindowDimensiones();

    // Analytics through the activity; without one they only write a log line.
    static void LogFirebaseEvent(const std::string& key, const std::string& jsonProperties);
    static void SetFirebaseUserProperty(const std::string& key, const std::string& value);
    static void SetFirebaseUserId(const std::string& userId);
    // Asks the messaging plugin for the push token, twice; every token a listener receives is
    // raised as the hub's notification-token event (so possibly more than once). Without the
    // plugin only a log line is written.
    static void RequestFirebaseMessagingToken();

    // The activity singleton; null when the Java layer gave none.
    static native::JavaObjectRef GetActivityInstance();

    // Tests only: the next use looks the Java layer up afresh, as in a new run.
    static void ForgetJavaLayer();
};

} // namespace qv
