#pragma once
// Full reductions for an avatar whose head faces away from the camera (within cullingAngle of the
// camera's own forward) or stands cullingDistance or farther from it; none otherwise.
#include "avatar/periphery/IDovinaLODPolicy.h"
#include "engine/Vector3.h"

namespace qv {

class DovinaDistanceBasedLODPolicy : public IDovinaLODPolicy {
public:
    DovinaDistanceBasedLODPolicy(float angle, float distance) : cullingAngle(angle), cullingDistance(distance) {}

    void Begin(const engine::Camera& camera) override;
    // An entry without a head is left unreduced.
    DovinaLODFlags GetLODFlag(const engine::Camera& camera, const DovinaLOD& dovinaLod) override;
    void End() override {}

    float cullingAngle;
    float cullingDistance;
    engine::Vector3 cameraVector = engine::Vector3::Forward();
};

} // namespace qv
