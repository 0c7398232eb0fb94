#pragma once
// The session that runs plain web downloads inside the program: at most MaxDownloads requests at
// once, the last pushed first; a freed slot is filled in the next frame.
#include "platform/download/SessionBase.h"

namespace qv {

class DefaultDownloadSession : public SessionBase {
public:
    DefaultDownloadSession* Init(int maxDownloads);
    void Push(std::shared_ptr<RequestBase> request) override;
    void Reconcile(int, void*) override {}
    // Starts the session; on a session already running it does nothing.
    void Excute() override;
    void FinalizeSession() override;
    void Dispose() override;

private:
    static engine::Routine Download(DefaultDownloadSession* self);
    void StartRequest(const std::shared_ptr<RequestBase>& request);
};

} // namespace qv
