/*
 * Ties a controller to its views: each page-ready report from the main view is counted, stamped
 * from a counter shared by all controllers, and passed to OnReadyForBindings.
 */
#include "host/startup/InterfaceControllerBase.h"

#include "host/startup/MainView.h"
#include "host/startup/ModalView.h"

namespace qv {

namespace {
std::uint64_t gReadyOrder = 0;
}

std::uint64_t InterfaceControllerBase::NextReadyOrder() { return ++gReadyOrder; }

InterfaceControllerBase::InterfaceControllerBase() : alive_(std::make_shared<int>(0)) {}

void InterfaceControllerBase::OnURLRequestHandler(const std::string&, viewkit::NavigationResponse&) {}

void InterfaceControllerBase::SetupViews(MainView* main, ModalView* modal) {
    mode = FileSaveMode::Normal;
    mainView = main;
    modalView = modal;
    if (!mainView) return;
    // The handler may outlive the controller. The weak token must be tested before IsDestroyed,
    // which already uses this.
    std::weak_ptr<int> alive = alive_;
    mainView->SetOnReadyForBindingsHandler([this, alive](std::int64_t frameId, const std::string& path, bool isMainFrame) {
        if (alive.expired() || IsDestroyed()) return;
        ++readyCount_;
        lastReadyOrder_ = NextReadyOrder();
        OnReadyForBindings(frameId, path, isMainFrame);
    });
}

} // namespace qv
