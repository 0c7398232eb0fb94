#pragma once
// The film preview's controller: owns the preview rectangle and the renderers behind it.
#include "host/InterfaceControllerBase.h"

namespace qv {

class PreviewController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;
};

} // namespace qv
