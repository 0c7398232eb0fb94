#pragma once
// Hair: headwear whose materials are its own copies, coloured with the hair colour.
#include "avatar/wearables/DovinaHeadwear.h"

namespace qv {

class DovinaHair : public DovinaHeadwear {
public:
    using DovinaHeadwear::DovinaHeadwear;
    bool NeedClonedMaterials() const override { return true; }
};

} // namespace qv
