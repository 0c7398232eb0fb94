#pragma once
// The splash's look for one platform, read from the splash configuration text: "Android" and
// "iOS" objects with "Color01", "Color02", "phone"/"tablet" ({"mipmapBias", "size"}) and the logo
// "2x"; a "Desktop" object with the colours, "default" and the logo "1x".
#include "host/platform/BuildSetting.h"
#include "host/platform/RuntimePlatform.h"

#include "engine/Color.h"

#include <string>
#include <string_view>

namespace qv {

struct SplashLook {
    engine::Color color01 = engine::Color::Blue(); // bottom of the screen
    engine::Color color02 = engine::Color::Blue(); // top
    float mipmapBias = 0.0f;
    float size = 0.0f;      // logo size as a share of the screen
    std::string logoSprite; // resource path; empty: no logo
};

class SplashConfiguration {
public:
    // The configuration's file name when the build setting's path names a folder ("/" at the end).
    static constexpr const char* FILE_NAME = "SplashConfiguration";

    static std::string ResourcePath(const std::string& imageResourcesPath);
    // Malformed text, a missing platform object and members of the wrong kind are reported and
    // leave the defaults for what they concern.
    static SplashLook Parse(std::string_view text, RuntimePlatform platform, bool isTablet);
    // From the resource of the setting; a missing resource is reported and gives the defaults.
    static SplashLook Load(const BuildSetting& setting, RuntimePlatform platform, bool isTablet);
};

} // namespace qv
