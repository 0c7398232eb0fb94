/*
 * Builds a download request and wires it to the API: its handlers pass progress and states on, and
 * once the file is downloaded the attached install step is handed to the API to keep. The step is
 * picked by content type and by whether the database offers the matching catalogue. A request for
 * which no step fits is still returned, just without an install.
 */
#include "platform/iosdownload/CreateiOSRequest.h"

#include "platform/iosdownload/NativeRequest.h"

#include "characters/items/ContentUpdateCCItem.h"
#include "content/ContentUpdateBundle.h"
#include "engine/Log.h"
#include "host/startup/MainView.h"
#include "platform/download/DownloadAPIBase.h"

namespace qv {

std::shared_ptr<RequestBase> CreateiOSRequest::CreateRequest(const std::string& productID, const std::string& downloadSource,
                                                             std::uint32_t checksum, const DownloadDatabase& contentDatabase,
                                                             ContentDownloadType contentType, bool backgroundEnabled,
                                                             bool reconciled) {
    CheckProductId(productID);
    CheckDownloadSource(downloadSource);
    const std::string destination = CalculateDestinationPath(productID, downloadSource, checksum, contentType);
    auto request = std::make_shared<NativeRequest>(downloadSource, destination, productID, checksum, contentType,
                                                   backgroundEnabled, reconciled);
    // The handlers copy this pointer and not the factory's this, because iOSDownloadAPI drops its
    // factory soon after the request is made while the handlers live on in the request.
    DownloadAPIBase* api = downloadAPI;
    if (progressUpdates) {
        request->SetProgressHandler([api](const engine::Json& state) {
            if (api) api->RaiseStatus(state);
        });
    }
    // A strong pointer in the request's own handler would form a cycle, and the request would
    // never be freed.
    std::weak_ptr<NativeRequest> weak = request;
    request->SetNotifictions([api, productID, weak](const engine::Json& state, ContentState newState) {
        if (api) api->RaiseStatus(state);
        if (newState != ContentState::Downloaded) return;
        engine::Log::Info("Downloaded: " + productID);
        // The install reports after the request has gone; the API keeps the step until then.
        if (const auto self = weak.lock(); self && api && self->ContentUpdateObject) api->KeepInstallStep(self->ContentUpdateObject);
    });
    auto* view = api ? dynamic_cast<MainView*>(api->GetActiveMainView()) : nullptr;
    std::shared_ptr<ContentUpdateBase> step;
    if (contentType == ContentDownloadType::CCDownload) {
        if (contentDatabase.Items()) step = std::make_shared<ContentUpdateCCItem>(request, productID, destination, contentDatabase.Items(), view);
    } else if (contentDatabase.Content()) {
        step = std::make_shared<ContentUpdateBundle>(request, productID, destination, contentDatabase.Content(), view);
    }
    if (step) {
        // The step is captured raw, since a shared pointer to itself would keep it alive for good.
        // The address tells the API which step to release, once the status is out.
        step->RegisterInstallCallback([api, raw = step.get()](const std::string&, const engine::Json& state) {
            if (!api) return;
            api->RaiseStatus(state);
            api->ReleaseInstallStep(raw);
        });
        request->SetContentUpdateObject(std::move(step));
    } else {
        engine::Log::Error("No content database takes the download of " + productID);
    }
    return request;
}

} // namespace qv
