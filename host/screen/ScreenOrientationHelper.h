#pragma once
// The page's orientation names and the screen's current orientation in their terms.
#include "host/screen/InternalScreenOrientation.h"
#include "host/startup/MainView.h"

#include <optional>
#include <string>

namespace qv {

class ScreenOrientationHelper {
public:
    // "portrait", "landscape_left", "landscape_right" in any letter case; anything else Unknown.
    static InternalScreenOrientation ScreenRotationFromString(const std::optional<std::string>& text);
    // "portrait", "landscape_left", "landscape_right"; "unknown" for the others.
    static std::string GetString(InternalScreenOrientation orientation);
    // The display's orientation. A desktop display has no rotation setting of its own: its shape
    // decides (taller than wide is portrait).
    static InternalScreenOrientation GetCurrentScreenOrientation();
    static InternalScreenOrientation FromDeviceOrientation(DeviceOrientation orientation);
};

} // namespace qv
