#pragma once
// Installs a downloaded content file, video, animator or voice into the content catalogue; the
// install succeeds when a record loads under the product id.
#include "content/ContentBase.h"
#include "content/ContentUpdateBase.h"
#include "host/startup/IContentManager.h"

namespace qv {

class ContentUpdateBundle : public ContentUpdateBase {
public:
    ContentUpdateBundle(std::shared_ptr<IDownloadRequest> request, std::string productID, std::string downloadDestination,
                        IContentManager<ContentBase>* contentDatabase, MainView* view);

    void Update() override;
    void ContentInstalledCallback(const std::string& productId, ContentBase* record, bool success);

protected:
    IContentManager<ContentBase>* contentDatabase;
};

} // namespace qv
