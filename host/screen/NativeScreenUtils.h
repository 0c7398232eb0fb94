#pragma once
// The display size, from the provider of the platform this program runs on (the desktop one here).
#include "engine/Rect.h"
#include "host/screen/INativeScreenSize.h"
#include "host/screen/ScreenData.h"

#include <memory>
#include <string>

namespace qv {

class NativeScreenUtils {
public:
    static ScreenData GetNativeDisplayData(bool forceNative);
    // The provider's orientation name; empty when it reports none.
    static std::string GetNativeOrientation();
    // The rectangle at (0, 0) of the point size times the scale factor.
    static engine::Rect ConvertPointsToPixels(const ScreenData& data);
    // Replaces the provider; for a platform layer of its own and for tests. nullptr restores the
    // default.
    static void SetProvider(std::unique_ptr<INativeScreenSize> provider);
};

} // namespace qv
