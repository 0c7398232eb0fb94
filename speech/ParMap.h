#pragma once
// The linear map from the nine track values to the four outputs of the lip-sync model: row 0 is
// the bias, row k the coefficients of track k - 1; column 0 drives the jaw, column 1 "Corner_In"
// and "I", column 2 "Lip_LowerUp" and "Lip_LowerDown", column 3 "Lip_UpperDown" and "Lip_UpperUp".
#include "speech/LipSyncData.h"

namespace qv {

class ParMap {
public:
    static LipSyncData::ParameterMap FillMap();
};

} // namespace qv
