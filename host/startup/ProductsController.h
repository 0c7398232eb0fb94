#pragma once
// The content store's controller. The downloads and the store's other calls come with the
// platform services; the page's content listing is answered here.
#include "host/startup/InterfaceControllerBase.h"

#include "engine/Json.h"
#include "engine/Routine.h"

namespace qv {

class JSPromise;

class ProductsController : public InterfaceControllerBase {
public:
    // How long "GetContent" waits for the catalogue before it gives up.
    static constexpr double CONTENT_WAIT_SECONDS = 120.0;

    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;
    // Creates the download service and subscribes it to the hub; the hub must be published.
    static void InitializeStoreController() {}

    // {"jsPromiseId": N}; resolved with the content listing once the catalogue is ready.
    std::string GetContent();

private:
    engine::Routine GetContentRoutine(JSPromise promise);
};

} // namespace qv
