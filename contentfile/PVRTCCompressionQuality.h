#pragma once
// Effort of the PVRTC encoder: each mode refines the block colours further than the one before.

namespace qv {

enum class PVRTCCompressionQuality {
    ePVRTCFastest = 0,
    ePVRTCFast = 1,
    ePVRTCNormal = 2,
    ePVRTCHigh = 3,
    ePVRTCBest = 4,
    eNumPVRTCModes = 5,
};

} // namespace qv
