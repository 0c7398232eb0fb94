#pragma once
// Items worn on the head: bound to the body's bones like any worn part, never rigged from the body
// and never morphed onto it.
#include "avatar/wearables/DovinaWearable.h"

namespace qv {

class DovinaHeadwear : public DovinaWearable {
public:
    using DovinaWearable::DovinaWearable;
    bool CanAutoRigging() const override { return false; }
    bool CanVertexMorph() const override { return false; }
};

} // namespace qv
