#pragma once
// The avatar platform's face blend shapes that the facial bindings drive, with their values in the
// platform's enumeration. A member's name with its first letter in lower case is the blend-shape
// name on the avatar's face mesh (DovinaBlendShapeExtensions::ToBlendshapeName).
#include <cstdint>

namespace qv {

enum class DovinaBlendShapes : std::uint16_t {
    EyeBlinkLeft = 9,
    EyeBlinkRight = 10,
    EyeSquintLeft = 19,
    EyeSquintRight = 20,
    JawOpen = 25,
    MouthDimpleLeft = 28,
    MouthDimpleRight = 29,
    MouthFrownLeft = 30,
    MouthFrownRight = 31,
    MouthFunnel = 32,
    MouthLowerDownLeft = 34,
    MouthLowerDownRight = 35,
    MouthSmileLeft = 44,
    MouthSmileRight = 45,
    MouthUpperUpLeft = 48,
    MouthUpperUpRight = 49,
    NoseSneerLeft = 50,
    NoseSneerRight = 51,
    EyebrowInside = 88,
    BrowUpAL = 189,
    BrowUpAR = 190,
    BrowDownAL = 191,
    BrowDownAR = 192,
    BrowUpBL = 193,
    BrowUpBR = 194,
    BrowDownBL = 195,
    BrowDownBR = 196,
    LipLowerUpL = 205,
    LipLowerUpR = 206,
};

} // namespace qv
