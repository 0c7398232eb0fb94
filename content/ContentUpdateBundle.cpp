/*
 * Queues the downloaded file as a catalogue update and reports the record that arrives under the
 * product id.
 */
#include "content/ContentUpdateBundle.h"

#include "content/ContentInstallUpdate.h"

namespace qv {

ContentUpdateBundle::ContentUpdateBundle(std::shared_ptr<IDownloadRequest> request, std::string id,
                                         std::string destination, IContentManager<ContentBase>* database, MainView* mainView)
    : ContentUpdateBase(std::move(request), std::move(id), std::move(destination), mainView), contentDatabase(database) {}

void ContentUpdateBundle::Update() {
    auto update = MakeInstallUpdate(downloadDestination, GCAfterUpdate());
    // The handler holds a raw this and may be called after the step is gone; the weak reference
    // lets it notice that and do nothing. This requires the step to be owned by a shared_ptr.
    std::weak_ptr<ContentUpdateBase> weak = weak_from_this();
    update->RegisterHandler(productID, [this, weak](const std::string& id, ContentBase* record, bool success) {
        if (weak.lock()) ContentInstalledCallback(id, record, success);
    });
    if (contentDatabase) contentDatabase->UpdateDatabase(std::move(update));
}

void ContentUpdateBundle::ContentInstalledCallback(const std::string&, ContentBase* record, bool success) {
    ReportInstalled(record, success);
}

} // namespace qv
