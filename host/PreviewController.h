#pragma once
// The preview screen's controller; its page calls come with the preview.
#include "host/InterfaceControllerBase.h"

namespace qv {

class PreviewController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};

} // namespace qv
