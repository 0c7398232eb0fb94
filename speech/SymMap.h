#pragma once
// The alias table: phone symbols of the producers (synthesizer visemes, recogniser phonemes)
// folded onto the phones the lip-sync model defines. Exact, case-sensitive; a symbol that is not
// listed passes unchanged.
#include "speech/LipSyncData.h"

namespace qv {

class SymMap {
public:
    static LipSyncData::SymbolMap FillMap();
};

} // namespace qv
