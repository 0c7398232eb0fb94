#pragma once
// The mouth and brow blend shapes of the application's own face rig; a channel's name is the
// member name.
#include <array>

namespace qv {

enum class QuorvaneBlendShape : int {
    Corner_In = 0, Nose_Up = 1, I = 2, M = 3, Lip_LowerUp = 4, Lip_LowerDown = 5, Lip_UpperUp = 6,
    Lip_UpperDown = 7, Brow_InnerUpL = 8, Brow_InnerUpR = 9, Corner_Down = 10, Corner_Out = 11, Corner_Up = 12,
    Brow_MiddleDownL = 13, Brow_MiddleDownR = 14, Brow_MiddleUpL = 15, Brow_MiddleUpR = 16, Brow_InnerDownR = 17,
    Brow_InnerDownL = 18, Brow_Scrunch = 19, Mouth_Up = 20,
};

// The member names, in value order.
inline constexpr std::array<const char*, 21> QuorvaneBlendShapeNames = {
    "Corner_In",        "Nose_Up",          "I",               "M",               "Lip_LowerUp",
    "Lip_LowerDown",    "Lip_UpperUp",      "Lip_UpperDown",   "Brow_InnerUpL",   "Brow_InnerUpR",
    "Corner_Down",      "Corner_Out",       "Corner_Up",       "Brow_MiddleDownL", "Brow_MiddleDownR",
    "Brow_MiddleUpL",   "Brow_MiddleUpR",   "Brow_InnerDownR", "Brow_InnerDownL", "Brow_Scrunch",
    "Mouth_Up",
};

} // namespace qv
