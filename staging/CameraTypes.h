#pragma once
// The camera type ids of an instruction's "camera" "type".
namespace qv {

enum class CameraTypes : int {
    Default = 0,
    Establishing = 1,
    Dialogue = 2,
    Interaction = 3,
    PanRight = 4,
    PanLeft = 5,
    MoveForward = 6,
    MoveBack = 7,
    WideShot = 8,
    Still = 9,
    Skip = 10,
};

} // namespace qv
