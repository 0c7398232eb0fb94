#pragma once
// A session of the native background download service: requests are handed to the native
// session, which transfers them even while the program is suspended; its events end them. The
// session asks the native layer to invalidate the native session once its last download ended,
// and finalizes when that is confirmed.
#include "platform/download/SessionBase.h"

#include "engine/Routine.h"

#include <string>

namespace qv {

class iOSDownloadSession : public SessionBase {
public:
    static constexpr double TIMEOUT_INTERVAL = 1.0;

    bool isFinalized = false;
    std::string sessionID;
    bool allowCellular = false;
    bool sessionCreated = false;
    bool nativeSession = false;

    void Start() override;

    iOSDownloadSession* Init(const std::string& id, int maxDownloads, bool allowCellularDownloads);
    void Push(std::shared_ptr<RequestBase> request) override;
    // Adopts a native session that already runs that many downloads.
    void Reconcile(int numberOfActiveRequests, bool ownsNativeSession);
    void Reconcile(int numberOfActiveRequests, void* ownsNativeSession) override {
        Reconcile(numberOfActiveRequests, ownsNativeSession != nullptr);
    }
    void Excute() override;
    void FinalizeSession() override;
    void Dispose() override;

    void DownloadStarted(const std::string& id) override;
    void DownloadRemoved(const std::string& id) override;
    void DownloadFinished(const std::string& id) override;
    void DownloadFailed(const std::string& id) override;
    void DownloadCancelled(const std::string& id) override;
    void DownloadWroteData(const std::string& id, float progress) override;
    void DownloadSessionBecameInvalid() override;
    void BackgroundDownloadFinished() override;
    void SessionWillBecomeInvalid() override;

    void DecrementDownloadCount();
    void IncrementDownloadCount() { ++activeDownloads; }

private:
    static engine::Routine ProcessDownloads(iOSDownloadSession* self);
    static engine::Routine CheckTimeouts(iOSDownloadSession* self, double interval);
    // Ends a loaded request in the state and drops it; false when the id is not loaded.
    bool End(const std::string& id, ContentState state, bool install);
};

} // namespace qv
