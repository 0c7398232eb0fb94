#pragma once
// The joints of the application's own face rig; a channel's name is the member name.
#include <array>

namespace qv {

enum class QuorvaneFaceBone : int {
    Mid_Head_Jnt_03 = 0,  // the jaw
    L_LowEyelid_Jnt_00 = 1,
    R_LowEyelid_Jnt_00 = 2,
    L_UpEyelid_Jnt_00 = 3,
    R_UpEyelid_Jnt_00 = 4,
    L_Eyeball_Jnt_00 = 5,
    R_Eyeball_Jnt_00 = 6,
};

// The member names, in value order.
inline constexpr std::array<const char*, 7> QuorvaneFaceBoneNames = {
    "Mid_Head_Jnt_03",    "L_LowEyelid_Jnt_00", "R_LowEyelid_Jnt_00", "L_UpEyelid_Jnt_00",
    "R_UpEyelid_Jnt_00",  "L_Eyeball_Jnt_00",   "R_Eyeball_Jnt_00",
};

} // namespace qv
