#include "platform/download/DefaultDownloadSession.h"

#include "platform/download/DownloadStack.h"
#include "platform/download/RequestBase.h"

#include "engine/Log.h"
#include "engine/Ref.h"

#include <algorithm>

namespace qv {

DefaultDownloadSession* DefaultDownloadSession::Init(int maxDownloads) {
    MaxDownloads = maxDownloads;
    downloadOrdering = std::make_unique<DownloadStack>();
    return this;
}

void DefaultDownloadSession::Push(std::shared_ptr<RequestBase> request) {
    if (!request || !downloadOrdering) return;
    downloadOrdering->Push(request);
    LoadedRequests.push_back(request);
    request->ChangeState(ContentState::Pending);
}

void DefaultDownloadSession::Excute() {
    if (isDownloading) {
        // A second start must not end the running downloads.
        engine::Log::Warning("aleady downloading...");
        return;
    }
    activeDownloads = 0;
    Activate(true);
    StartRoutine(Download(this));
}

engine::Routine DefaultDownloadSession::Download(DefaultDownloadSession* self) {
    if (!self->downloadOrdering || self->downloadOrdering->Count() == 0) {
        engine::Log::Warning("no requests");
        self->Activate(false);
        self->CallFinishEvent();
        co_return;
    }
    while (self->downloadOrdering->Count() > 0) {
        while (self->activeDownloads < self->MaxDownloads && self->downloadOrdering->Count() > 0) {
            self->StartRequest(self->downloadOrdering->Pop());
        }
        co_await engine::NextFrame{};
    }
    while (self->activeDownloads > 0) co_await engine::NextFrame{};
    self->FinalizeSession();
}

void DefaultDownloadSession::StartRequest(const std::shared_ptr<RequestBase>& request) {
    if (!request) return;
    ++activeDownloads;
    std::weak_ptr<RequestBase> weak = request;
    const engine::Ref<DefaultDownloadSession> session(this);
    StartRoutine(request->Execute([session, weak] {
        DefaultDownloadSession* self = session.Get();
        if (!self) return;
        --self->activeDownloads;
        const std::shared_ptr<RequestBase> done = weak.lock();
        auto& loaded = self->LoadedRequests;
        loaded.erase(std::remove(loaded.begin(), loaded.end(), done), loaded.end());
    }));
}

void DefaultDownloadSession::FinalizeSession() {
    CallFinishEvent();
    Activate(false);
}

void DefaultDownloadSession::Dispose() {
    SessionBase::Dispose();
    StopAllRoutines();
    if (downloadOrdering) {
        while (auto request = downloadOrdering->Pop()) request->Dispose();
        downloadOrdering->Clear();
    }
    for (const auto& request : LoadedRequests) {
        if (request) request->Dispose();
    }
    LoadedRequests.clear();
}

} // namespace qv
