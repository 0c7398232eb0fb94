#pragma once
// The phone's microphone permission through the activity's "askForMicPermission": its listener
// answers on a Java thread and the callback hears the answer once, on the main thread. Without
// the activity (on Linux) the callback hears a refusal at once.
#include <functional>

namespace qv {

class AndroidMicrophone {
public:
    static constexpr const char* PERMISSION_LISTENER =
        "com.quorvane.quorvaneactivities.QuorvaneMainActivityWrapper$MicPermissionListener";
    static constexpr const char* ASK_SIGNATURE =
        "(Lcom/quorvane/quorvaneactivities/QuorvaneMainActivityWrapper$MicPermissionListener;)V";

    static void PermissionToUseMicrophone(std::function<void(bool access)> callback);
};

} // namespace qv
