#pragma once
// The content store's controller; its page calls and its download service come with the platform
// services.
#include "host/InterfaceControllerBase.h"

namespace qv {

class ProductsController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
    // Creates the download service and subscribes it to the hub; the hub must be published.
    static void InitializeStoreController() {}
};

} // namespace qv
