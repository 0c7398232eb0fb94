/*
 * Carries what sessions share: finding and cancelling loaded requests, the finish handler, and the
 * names of states and types. Entering the background ends a session in a fixed order: each request
 * is marked or cancelled and then disposed, the routines stop, both lists are emptied, and the
 * finish handler is called last.
 */
#include "platform/download/SessionBase.h"

#include "content/ContentUpdateBase.h"
#include "platform/download/RequestBase.h"

namespace qv {

void SessionBase::Dispose() {
    isDownloading = false;
    downloadFinished = nullptr;
}

void SessionBase::RegisterFinishHandler(DownloadFinishDelegate handler) {
    if (handler) downloadFinished = std::move(handler);
}

std::shared_ptr<RequestBase> SessionBase::FindRequestByID(const std::string& id) const {
    for (const auto& request : LoadedRequests) {
        if (request && request->ID == id) return request;
    }
    return nullptr;
}

void SessionBase::CancelDownload(const std::shared_ptr<RequestBase>& request) {
    if (!request) return;
    // Taken out of the pending order first, so that a cancelled request is not popped and started
    // later.
    if (downloadOrdering) downloadOrdering->Remove(request);
    request->CancelDownload();
}

void SessionBase::CancelDownload(const std::string& id) { CancelDownload(FindRequestByID(id)); }

void SessionBase::Activate(bool active) {
    isDownloading = active;
    SetEnabled(active);
}

void SessionBase::CallFinishEvent() {
    // The handler may destroy this session; it runs on a copy.
    if (auto handler = downloadFinished) handler();
}

std::string SessionBase::GetStateMap(ContentState state) { return ContentUpdateBase::StatusText(state); }

std::string SessionBase::GetContentTypeMap(ContentDownloadType type) {
    switch (type) {
    case ContentDownloadType::ContentDownload: return "ContentDownload";
    case ContentDownloadType::CCDownload: return "CCDownload";
    case ContentDownloadType::VoiceDownload: return "VoiceDownload";
    case ContentDownloadType::LanguageDownload: return "LanguageDownload";
    case ContentDownloadType::UIDownload: return "UIDownload";
    default: return "UnknownType";
    }
}

ContentDownloadType SessionBase::GetContentTypeMap(const std::string& name) {
    // Walks the values from 0 up to UnknownType, so that one must stay last, and a new type is
    // found by name only once it has its case in the switch above.
    for (int i = 0; i < static_cast<int>(ContentDownloadType::UnknownType); ++i) {
        const auto type = static_cast<ContentDownloadType>(i);
        if (GetContentTypeMap(type) == name) return type;
    }
    return ContentDownloadType::UnknownType;
}

void SessionBase::ApplicationEnteredBackground() {
    // A copy, because a handler called during the loop could change LoadedRequests; it also keeps
    // each request alive through its Dispose.
    const auto requests = LoadedRequests;
    for (const auto& request : requests) {
        if (!request) continue;
        if (request->BackgroundEnabled && request->State != ContentState::Pending) {
            request->ChangeState(ContentState::Backgrounded);
        } else {
            CancelDownload(request);
        }
        // Dispose drops Notify, so it has to follow the state change or the page would not hear of
        // it.
        request->Dispose();
    }
    StopAllRoutines();
    Activate(false);
    if (downloadOrdering) downloadOrdering->Clear();
    LoadedRequests.clear();
    CallFinishEvent();
}

} // namespace qv
