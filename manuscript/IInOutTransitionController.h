#pragma once
// The in and out transitions of one playing instruction; the renderer implements it.
#include <cstdint>

namespace qv {

class IInOutTransitionController {
public:
    virtual ~IInOutTransitionController() = default;
    // Applies both transitions at a time inside the instruction.
    virtual void UpdateTransitions(std::int32_t timeMS) = 0;
    virtual void ResetTransitions() = 0;
};

} // namespace qv
