#include "platform/download/CreateContentRequest.h"

#include "characters/items/ContentUpdateCCItem.h"
#include "content/ContentUpdateBundle.h"
#include "content/ContentUpdateLanguage.h"
#include "engine/HttpRequest.h"
#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "host/startup/MainView.h"
#include "platform/download/DefaultRequest.h"
#include "platform/download/DownloadAPIBase.h"

#include <filesystem>

namespace qv {

namespace {

std::shared_ptr<ContentUpdateBase> MakeInstallStep(const std::shared_ptr<RequestBase>& request,
                                                   const DownloadDatabase& database, MainView* view) {
    const std::string& id = request->ID;
    const std::string& destination = request->DestinationURL;
    switch (request->ContentType) {
    case ContentDownloadType::CCDownload:
        if (database.Items()) return std::make_shared<ContentUpdateCCItem>(request, id, destination, database.Items(), view);
        break;
    case ContentDownloadType::LanguageDownload:
        if (database.Content()) return std::make_shared<ContentUpdateLanguage>(request, id, destination, database.Content(), view);
        break;
    default:
        if (database.Content()) return std::make_shared<ContentUpdateBundle>(request, id, destination, database.Content(), view);
        break;
    }
    engine::Log::Error("No content database takes the download of " + id);
    return nullptr;
}

} // namespace

std::shared_ptr<RequestBase> CreateContentRequest::CreateRequest(const std::string& productID,
                                                                 const std::string& downloadSource, std::uint32_t checksum,
                                                                 const DownloadDatabase& contentDatabase,
                                                                 ContentDownloadType contentType, bool backgroundEnabled,
                                                                 bool reconciled) {
    // Refused ids and addresses never get as far as a request.
    CheckProductId(productID);
    CheckDownloadSource(downloadSource);
    std::string destination = CalculateDestinationPath(productID, downloadSource, checksum, contentType);
    // The page's script is only staged, outside the served page folder: the store bridge checks
    // every file of an update before any of them replaces the live page.
    if (contentType == ContentDownloadType::UIDownload) {
        FilePaths::CreateMissingDirectory(StagedUIFolder());
        destination = StagedUIPath(productID);
    }
    auto request = std::make_shared<DefaultRequest>(downloadSource, destination, productID, checksum, contentType,
                                                    backgroundEnabled, reconciled);
    DownloadAPIBase* api = downloadAPI;
    std::weak_ptr<DefaultRequest> weak = request;
    const std::string saveTo = destination;
    request->SetCompletionHandler([api, weak, saveTo](engine::HttpRequest& download) {
        const auto self = weak.lock();
        if (!self || !self->SaveFileToPersistantStorage(saveTo, download)) return false;
        // The install reports after the request has gone; the API keeps the step until then.
        if (api && self->ContentUpdateObject) api->KeepInstallStep(self->ContentUpdateObject);
        return true;
    });
    if (contentType == ContentDownloadType::UIDownload) return request;

    if (progressUpdates) {
        request->SetProgressHandler([api](const engine::Json& state) {
            if (api) api->RaiseStatus(state);
        });
    }
    request->SetNotifictions([api, productID](const engine::Json& state, ContentState newState) {
        if (api) api->RaiseStatus(state);
        if (newState == ContentState::Downloaded) engine::Log::Info("Downloaded: " + productID);
    });
    request->SetErrorHandler([weak, productID](const engine::Json&, DownloadStatus status) {
        engine::Log::Warning("Product: " + productID + " With Error: " + DownloadStatusName(status));
        // Only the part that was being written goes: the destination still holds the old content.
        if (const auto self = weak.lock()) {
            try {
                std::filesystem::remove(self->TemporaryPath());
            } catch (const std::exception& e) {
                engine::Log::Warning(e.what());
            }
        }
    });
    auto* view = api ? dynamic_cast<MainView*>(api->GetActiveMainView()) : nullptr;
    if (auto step = MakeInstallStep(request, contentDatabase, view)) {
        step->RegisterInstallCallback([api, raw = step.get()](const std::string&, const engine::Json& state) {
            if (!api) return;
            api->RaiseStatus(state);
            api->ReleaseInstallStep(raw);
        });
        request->SetContentUpdateObject(std::move(step));
    }
    return request;
}

} // namespace qv
