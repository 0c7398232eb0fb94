/*
 * Queues a downloaded language archive as a catalogue update, counts the records that load from it
 * and reports the outcome when the handler for the product id is called.
 */
#include "content/ContentUpdateLanguage.h"

#include "content/ContentInstallUpdate.h"

namespace qv {

ContentUpdateLanguage::ContentUpdateLanguage(std::shared_ptr<IDownloadRequest> request, std::string id,
                                             std::string destination, IContentManager<ContentBase>* database,
                                             MainView* mainView)
    : ContentUpdateBase(std::move(request), std::move(id), std::move(destination), mainView), contentDatabase(database) {}

void ContentUpdateLanguage::Update() {
    // Reset before the update is queued, so that only records of this install count.
    loaded_ = 0;
    auto update = MakeInstallUpdate(downloadDestination, GCAfterUpdate());
    // A language archive holds voices under ids of their own; what counts is that any loaded.
    update->SetResultObserver([this, weak = weak_from_this()](const std::string&, ContentBase* record, bool valid) {
        if (weak.lock() && record && valid) ++loaded_;
    });
    std::weak_ptr<ContentUpdateBase> weak = weak_from_this();
    // Registered before the update is handed over, so no result can be missed. Both lambdas check
    // the weak reference before using this.
    update->RegisterHandler(productID, [this, weak](const std::string& id, ContentBase* record, bool success) {
        if (weak.lock()) LanguageInstalledCallback(id, record, success);
    });
    if (contentDatabase) contentDatabase->UpdateDatabase(std::move(update));
}

void ContentUpdateLanguage::LanguageInstalledCallback(const std::string&, ContentBase* record, bool success) {
    const engine::Json none = engine::Json::object();
    // With three voices loaded and no record under the product id, loaded_ is 3 and the install
    // counts as successful. The content data is an empty object in either case.
    Report((record && success) || loaded_ > 0 ? ContentState::Installed : ContentState::FinishedWithErrors, &none);
}

} // namespace qv
