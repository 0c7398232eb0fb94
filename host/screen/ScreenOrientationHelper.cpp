#include "host/screen/ScreenOrientationHelper.h"

#include <algorithm>
#include <cctype>

namespace qv {

InternalScreenOrientation ScreenOrientationHelper::ScreenRotationFromString(const std::optional<std::string>& text) {
    if (!text) return InternalScreenOrientation::Unknown;
    std::string lower = *text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "portrait") return InternalScreenOrientation::Portrait;
    if (lower == "landscape_left") return InternalScreenOrientation::LandscapeLeft;
    if (lower == "landscape_right") return InternalScreenOrientation::LandscapeRight;
    return InternalScreenOrientation::Unknown;
}

std::string ScreenOrientationHelper::GetString(InternalScreenOrientation orientation) {
    switch (orientation) {
    case InternalScreenOrientation::Portrait: return "portrait";
    case InternalScreenOrientation::LandscapeLeft: return "landscape_left";
    case InternalScreenOrientation::LandscapeRight: return "landscape_right";
    case InternalScreenOrientation::Unknown:
    case InternalScreenOrientation::AutoRotation: break;
    }
    return "unknown";
}

InternalScreenOrientation ScreenOrientationHelper::FromDeviceOrientation(DeviceOrientation orientation) {
    switch (orientation) {
    case DeviceOrientation::Portrait:
    case DeviceOrientation::PortraitUpsideDown: return InternalScreenOrientation::Portrait;
    case DeviceOrientation::LandscapeLeft: return InternalScreenOrientation::LandscapeLeft;
    case DeviceOrientation::LandscapeRight: return InternalScreenOrientation::LandscapeRight;
    case DeviceOrientation::Unknown:
    case DeviceOrientation::FaceUp:
    case DeviceOrientation::FaceDown: break;
    }
    return InternalScreenOrientation::Unknown;
}

InternalScreenOrientation ScreenOrientationHelper::GetCurrentScreenOrientation() {
    return FromDeviceOrientation(MainView::CurrentDeviceOrientation());
}

} // namespace qv
