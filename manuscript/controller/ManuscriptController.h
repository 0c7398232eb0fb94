#pragma once
// The page's door to manuscripts: the library screen's and the editor's calls.
#include "host/InterfaceControllerBase.h"

namespace qv {

class ManuscriptController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;
};

} // namespace qv
