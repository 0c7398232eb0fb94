#pragma once
// The page's sharing: a captured film or picture through the platform's share sheet, the release
// of a capture the page no longer needs, and an invitation text. Every call answers a promise
// that settles exactly once.
#include "host/startup/InterfaceControllerBase.h"

#include <string>

namespace qv {

class IFileHandler;

class ShareController : public InterfaceControllerBase {
public:
    static constexpr const char* InvitationSubject = "Quorvane Invitation";

    // The running platform's handler (none: every share fails).
    void Start() override;
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;

    std::string Share(const std::string& assetId);
    std::string EndShare(const std::string& assetId);
    std::string ShareText(const std::string& text);

    IFileHandler* saveHandler = nullptr;
};

} // namespace qv
