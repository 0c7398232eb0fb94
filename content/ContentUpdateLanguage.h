#pragma once
// Installs a downloaded language archive into the content catalogue: the archive is unpacked and
// its voices loaded. It succeeds when anything of it loaded.
#include "content/ContentUpdateBundle.h"

namespace qv {

class ContentUpdateLanguage : public ContentUpdateBase {
public:
    ContentUpdateLanguage(std::shared_ptr<IDownloadRequest> request, std::string productID, std::string downloadDestination,
                          IContentManager<ContentBase>* contentDatabase, MainView* view);

    void Update() override;
    void LanguageInstalledCallback(const std::string& productId, ContentBase* record, bool success);

protected:
    IContentManager<ContentBase>* contentDatabase;

private:
    int loaded_ = 0;
};

} // namespace qv
