#include "characters/items/ContentUpdateCCItem.h"

#include "characters/items/CCLoaderFactory.h"
#include "content/ContentManager.h"
#include "content/DatabaseUpdateObject.h"
#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"
#include "host/startup/CharacterCreatorService.h"

namespace qv {

ContentUpdateCCItem::ContentUpdateCCItem(std::shared_ptr<IDownloadRequest> request, std::string id,
                                         std::string destination, IContentManager<CCItem>* database, MainView* mainView)
    : ContentUpdateBase(std::move(request), std::move(id), std::move(destination), mainView), contentDatabase(database) {}

void ContentUpdateCCItem::Update() {
    if (ICreatorService* library = CharacterCreatorService::CreatorObjectService()) {
        library->ItemDownloaded(productID);
    } else {
        engine::Log::Error("ContentUpdateCCItem: no character library service is installed");
    }
    auto request = std::make_shared<ContentLoadRequest<CCItem>>(nullptr, false);
    request->SetHandlerFactory(std::make_shared<CCLoaderFactory>());
    request->PushPath(ContentLocation::DocumentsPath, std::make_shared<NormalFileHandle>(downloadDestination),
                      ContentLoadRequest<CCItem>::kContentFileQueue);
    auto update = std::make_shared<DatabaseUpdateObject<CCItem>>(request, nullptr, nullptr, ContentManager::kInstallJobs,
                                                                GCAfterUpdate());
    std::weak_ptr<ContentUpdateBase> weak = weak_from_this();
    update->RegisterHandler(productID, [this, weak](const std::string& id, CCItem* record, bool success) {
        if (weak.lock()) ContentInstalledCallback(id, record, success);
    });
    if (contentDatabase) {
        contentDatabase->UpdateDatabase(std::move(update));
    } else {
        engine::Log::Error("ContentUpdateCCItem: no creator item catalogue to install " + productID + " into");
    }
}

void ContentUpdateCCItem::ContentInstalledCallback(const std::string&, CCItem* record, bool success) {
    ReportInstalled(record, success);
}

} // namespace qv
