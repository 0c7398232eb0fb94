#pragma once
// A baked light-probe set: probe positions and, per probe, nine spherical-harmonics coefficients for
// each of red, green and blue. Kept as data for scenes; nothing is lit by it here.
#include "engine/Json.h"
#include "engine/Vector3.h"

#include <array>
#include <memory>
#include <vector>

namespace engine {

class LightProbes {
public:
    using Coefficients = std::array<float, 27>;

    std::vector<Vector3> positions;
    std::vector<Coefficients> bakedProbes;  // one per position

    int Count() const { return static_cast<int>(positions.size()); }

    // {"positions": [[x, y, z], ...], "coefficients": [[27 floats], ...]}; null (logged) when the
    // counts differ or a value is not a number.
    static std::shared_ptr<LightProbes> FromJson(const Json& json);
};

// What a scene's baked lighting data carries: its light probes.
class LightingDataContainer {
public:
    std::shared_ptr<LightProbes> LightProbe;
};

} // namespace engine
