/*
 * Drives one native background session from both ends. Push queues requests, Excute or Reconcile
 * marks the native session as present, and a per-frame routine then hands the queue over as native
 * tasks. The native events come back by request id, change the request's state and, at its end,
 * drop it from the loaded list. When the count of started downloads falls to zero with an empty
 * queue, the native session is invalidated; its confirmation finalizes this object and ends both
 * routines.
 */
#include "platform/iosdownload/iOSDownloadSession.h"

#include "platform/iosdownload/DownloadWrappers.h"

#include "content/ContentUpdateBase.h"
#include "platform/download/DownloadStack.h"
#include "platform/download/RequestBase.h"

#include <algorithm>

namespace qv {

void iOSDownloadSession::Start() {
    StartRoutine(ProcessDownloads(this));
    StartRoutine(CheckTimeouts(this, TIMEOUT_INTERVAL));
}

iOSDownloadSession* iOSDownloadSession::Init(const std::string& id, int maxDownloads, bool allowCellularDownloads) {
    sessionID = id;
    MaxDownloads = maxDownloads;
    allowCellular = allowCellularDownloads;
    downloadOrdering = std::make_unique<DownloadStack>();
    return this;
}

void iOSDownloadSession::Push(std::shared_ptr<RequestBase> request) {
    // A request refused here is neither loaded nor moved to Pending, so no later event can find
    // it.
    if (SessionIsInvalid || !request) return;
    LoadedRequests.push_back(request);
    if (request->ReconciledRequest) return; // already running natively
    if (downloadOrdering) downloadOrdering->Push(request);
    request->ChangeState(ContentState::Pending);
}

void iOSDownloadSession::Reconcile(int numberOfActiveRequests, bool ownsNativeSession) {
    // The count is replaced, not added to. With sessionCreated set, a later Excute returns at once
    // and no second native session is made.
    activeDownloads = numberOfActiveRequests;
    sessionCreated = true;
    nativeSession = ownsNativeSession;
    Activate(true);
}

void iOSDownloadSession::Excute() {
    if (sessionCreated) return;
    DownloadWrappers::CreateDownloadSession(sessionID, MaxDownloads, allowCellular);
    Activate(true);
    sessionCreated = true;
    nativeSession = true;
}

engine::Routine iOSDownloadSession::ProcessDownloads(iOSDownloadSession* self) {
    while (!self->isFinalized) {
        while (self->downloadOrdering && self->downloadOrdering->Count() > 0 && self->sessionCreated && !self->SessionIsInvalid) {
            // activeDownloads follows the native events only: one pass hands over every request
            // and the native session queues what it cannot run yet.
            while (self->activeDownloads <= self->MaxDownloads && self->downloadOrdering->Count() > 0) {
                const std::shared_ptr<RequestBase> request = self->downloadOrdering->Pop();
                // Popping already took the request off the queue, so one cancelled while waiting
                // is dropped here without a native task.
                if (!request || request->RequestCancelled) continue;
                DownloadWrappers::CreateDownloadTask(request->ID, request->SourceURL, request->DestinationURL,
                                                     GetContentTypeMap(request->ContentType), request->Checksum);
            }
            // Over the limit with requests still queued, the outer loop would spin for ever
            // without this break and never reach the wait for the next frame.
            if (self->activeDownloads > self->MaxDownloads) break;
        }
        co_await engine::NextFrame{};
    }
}

engine::Routine iOSDownloadSession::CheckTimeouts(iOSDownloadSession* self, double interval) {
    while (!self->isFinalized) {
        co_await engine::Seconds(interval);
        if (self->isFinalized) break;
        DownloadWrappers::CheckTimeout(self->sessionID);
    }
}

bool iOSDownloadSession::End(const std::string& id, ContentState state, bool install) {
    // The local pointer keeps the request alive after it leaves the loaded list; the queue removal
    // still needs it.
    const std::shared_ptr<RequestBase> request = FindRequestByID(id);
    if (!request) return false;
    request->ChangeState(state);
    if (install && request->ContentUpdateObject) request->ContentUpdateObject->Update();
    request->Dispose();
    LoadedRequests.erase(std::remove(LoadedRequests.begin(), LoadedRequests.end(), request), LoadedRequests.end());
    if (downloadOrdering) downloadOrdering->Remove(request);
    return true;
}

void iOSDownloadSession::DownloadStarted(const std::string& id) {
    const std::shared_ptr<RequestBase> request = FindRequestByID(id);
    if (!request) return;
    if (SessionIsInvalid) {
        // This download was never counted, so End runs without a decrement.
        End(id, ContentState::FinishedWithErrors, false);
        return;
    }
    request->ChangeState(ContentState::Downloading);
    request->Activate();
    ++activeDownloads;
}

void iOSDownloadSession::DownloadWroteData(const std::string& id, float progress) {
    if (const std::shared_ptr<RequestBase> request = FindRequestByID(id)) request->SetProgressExternal(progress);
}

void iOSDownloadSession::DownloadFinished(const std::string& id) {
    // An id that is not loaded, such as a repeated event for a request already dropped, leaves the
    // count alone.
    if (End(id, ContentState::Downloaded, true)) DecrementDownloadCount();
}

void iOSDownloadSession::DownloadFailed(const std::string& id) {
    if (End(id, ContentState::FinishedWithErrors, false)) DecrementDownloadCount();
}

void iOSDownloadSession::DownloadCancelled(const std::string& id) {
    if (End(id, ContentState::Cancelled, false)) DecrementDownloadCount();
}

void iOSDownloadSession::DownloadRemoved(const std::string& id) { End(id, ContentState::FinishedWithErrors, false); }

void iOSDownloadSession::DecrementDownloadCount() {
    // Clamped because a download can fail or be cancelled before it was counted as started. With
    // three started, the endings take the count to 2, 1 and 0, and the last one invalidates if
    // nothing is queued.
    activeDownloads = std::max(0, activeDownloads - 1);
    if (activeDownloads == 0 && nativeSession && (!downloadOrdering || downloadOrdering->Count() == 0)) {
        DownloadWrappers::InvalidateSession(sessionID);
    }
}

void iOSDownloadSession::SessionWillBecomeInvalid() { SessionIsInvalid = true; }

void iOSDownloadSession::DownloadSessionBecameInvalid() {
    SessionIsInvalid = true;
    FinalizeSession();
}

void iOSDownloadSession::BackgroundDownloadFinished() {
    SessionIsInvalid = true;
    FinalizeSession();
}

void iOSDownloadSession::FinalizeSession() {
    // Several events and Dispose lead here; the guard lets the finish event be raised once.
    if (isFinalized) return;
    isFinalized = true;
    // The list is emptied before the states change, so code reacting to a state change finds no
    // loaded request; the copy keeps the requests alive meanwhile.
    const auto requests = LoadedRequests;
    LoadedRequests.clear();
    for (const auto& request : requests) {
        if (!request) continue;
        request->ChangeState(ContentState::FinishedWithErrors);
        request->Dispose();
    }
    if (downloadOrdering) downloadOrdering->Clear();
    Activate(false);
    sessionCreated = false;
    CallFinishEvent();
}

void iOSDownloadSession::Dispose() {
    SessionBase::Dispose();
    FinalizeSession();
    StopAllRoutines();
    isFinalized = true;
    activeDownloads = 0;
    if (downloadOrdering) downloadOrdering->Clear();
    LoadedRequests.clear();
}

} // namespace qv
