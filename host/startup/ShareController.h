#pragma once
// The share screen's controller; its page calls come with the platform services.
#include "host/startup/InterfaceControllerBase.h"

namespace qv {

class ShareController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};

} // namespace qv
