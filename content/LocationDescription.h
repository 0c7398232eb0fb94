#pragma once
// The kind of a location of a scene.
#include <cstdint>

namespace qv {

enum class LocationDescription : std::int32_t {
    SceneLocation = 0,
    PointOfInterest = 1,
    Extra = 2,
};

} // namespace qv
