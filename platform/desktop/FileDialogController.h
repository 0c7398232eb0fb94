#pragma once
// The page's side of the desktop file dialogs: installs the page-backed dialogs for the native
// dialog library while it lives and takes the page's answers ("FileDialogAnswer"). Saved files
// reach the page through the preview's capture storage, fetched once.
#include "host/startup/InterfaceControllerBase.h"

#include <memory>

namespace qv {

class PageFileDialogs;

class FileDialogController : public InterfaceControllerBase {
public:
    void Awake() override;
    void OnDestroy() override;
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;

    PageFileDialogs* Dialogs() const { return dialogs_.get(); }

private:
    std::shared_ptr<PageFileDialogs> dialogs_;
};

} // namespace qv
