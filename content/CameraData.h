#pragma once
#include "engine/Vector3.h"

namespace qv {

// One camera point: world position, rotation as Euler angles in degrees, vertical field of view
// in degrees.
struct CameraData {
    engine::Vector3 Position;
    engine::Vector3 Rotation;
    float FOV = 60.0f;
};

} // namespace qv
