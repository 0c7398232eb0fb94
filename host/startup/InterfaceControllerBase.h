#pragma once
// The base of the screen controllers: each registers its screen's page calls on the main view
// every time the page becomes ready for bindings.
#include "engine/Component.h"
#include "viewkit/View.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class MainView;
class ModalView;
class PreviewController;

enum class FileSaveMode { Normal = 0, GoogleDrive = 1 };

class InterfaceControllerBase : public engine::Component {
public:
    InterfaceControllerBase();

    PreviewController* previewController = nullptr;
    MainView* mainView = nullptr;
    ModalView* modalView = nullptr;
    FileSaveMode mode = FileSaveMode::Normal;

    // Registers the controller's page calls on mainView.
    virtual void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) = 0;
    virtual void OnURLRequestHandler(const std::string& url, viewkit::NavigationResponse& response);
    // Stores both views and subscribes OnReadyForBindings to the main view's ready-for-bindings.
    virtual void SetupViews(MainView* main, ModalView* modal);
    void SetPreviewController(PreviewController* preview) { previewController = preview; }

    // How often the page became ready for this controller, and the host-wide order number of the
    // last time (for the order in which controllers bind).
    int ReadyCount() const { return readyCount_; }
    std::uint64_t LastReadyOrder() const { return lastReadyOrder_; }
    static std::uint64_t NextReadyOrder();

private:
    std::shared_ptr<int> alive_;
    int readyCount_ = 0;
    std::uint64_t lastReadyOrder_ = 0;
};

} // namespace qv
