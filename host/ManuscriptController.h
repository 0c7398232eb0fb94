#pragma once
// The manuscript screens' controller; its page calls come with the manuscript subsystem.
#include "host/InterfaceControllerBase.h"

namespace qv {

class ManuscriptController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};

} // namespace qv
