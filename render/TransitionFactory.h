#pragma once
// The transition of a stored choice; none for None and for unknown numbers.
#include "render/TransitionBase.h"
#include "render/TransitionOptions.h"

#include <memory>

namespace qv {

class TransitionFactory {
public:
    static std::unique_ptr<TransitionBase> GetTransitionFromType(const TransitionOptions* options);
};

} // namespace qv
