#pragma once
#include "avatarclient/requests/DovinaTextureQuality.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// How a metadata's assets are prepared. concurrency and timeout are carried for the caller; the
// preparation does not read them.
struct DovinaAssetPrepareOptions {
    // Indexed by flag value: properties never prepared. A flag beyond its end is not disabled.
    std::optional<std::vector<bool>> disableProperties;
    std::int32_t concurrency = -1;
    float timeout = 30.0f;
    DovinaTextureQuality textureQuality = DovinaTextureQuality::Best;
};

} // namespace qv
