#pragma once
// What start-up needs of the UI resource server: its processors registered, the file handler it
// gives the view kit, and the start of its processing.
#include "viewkit/ResourceResponse.h"

#include <memory>

namespace qv {

class IUIResourceServer {
public:
    virtual ~IUIResourceServer() = default;
    virtual void RegisterProcessors() = 0;
    // The one handler the kit's file-handler factory returns.
    virtual std::shared_ptr<viewkit::FileHandler> CreateMobileFileHandler() = 0;
    virtual void StartProcessing() = 0;
    virtual bool IsProcessing() const = 0;
};

} // namespace qv
