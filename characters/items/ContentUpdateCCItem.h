#pragma once
// Installs a downloaded creator item into the creator catalogue; the install succeeds when an
// item loads under the product id. The open character lets go of the old copy first.
#include "characters/items/CCItem.h"
#include "content/ContentUpdateBase.h"
#include "host/startup/IContentManager.h"

namespace qv {

class ContentUpdateCCItem : public ContentUpdateBase {
public:
    ContentUpdateCCItem(std::shared_ptr<IDownloadRequest> request, std::string productID, std::string downloadDestination,
                        IContentManager<CCItem>* contentDatabase, MainView* view);

    void Update() override;
    void ContentInstalledCallback(const std::string& productId, CCItem* record, bool success);

protected:
    IContentManager<CCItem>* contentDatabase;
};

} // namespace qv
