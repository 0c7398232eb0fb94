#pragma once
// The sign-in controller; its page calls come with the platform services.
#include "host/startup/InterfaceControllerBase.h"

namespace qv {

class AuthController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};

} // namespace qv
