#pragma once
// The character creator's controller; its page calls come with the creator.
#include "host/startup/InterfaceControllerBase.h"

namespace qv {

class CharacterCreatorController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};

} // namespace qv
