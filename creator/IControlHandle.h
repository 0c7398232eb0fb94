#pragma once
// A pointer source for the stage: where the pointer is, as fractions of the screen, and whether a
// touch began or ended in this frame.
#include "engine/Vector3.h"

namespace qv {

class IControlHandle {
public:
    virtual ~IControlHandle() = default;
    virtual engine::Vector3 Position() = 0;
    virtual bool Begin() = 0;
    virtual bool End() = 0;
};

} // namespace qv
