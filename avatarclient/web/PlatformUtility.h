#pragma once
// The running platform's name for the avatar platform's queries and asset bundles.
#include "host/platform/RuntimePlatform.h"

#include <optional>
#include <string>

namespace qv {

class PlatformUtility {
public:
    static std::string GetPlatformName();
    static std::optional<std::string> GetPlatformForAssetBundles(RuntimePlatform platform);
    // Paths keep "/" on every platform this program runs on.
    static std::string ToSafePath(const std::string& path) { return path; }
};

} // namespace qv
