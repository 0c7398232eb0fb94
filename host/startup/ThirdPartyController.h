#pragma once
// The controller of outside pages: it watches the main view's navigations below interceptURL.
// Its page calls and the modal view handling come with the platform services.
#include "host/startup/InterfaceControllerBase.h"

#include <string>

namespace qv {

class ThirdPartyController : public InterfaceControllerBase {
public:
    std::string interceptURL;
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};

} // namespace qv
