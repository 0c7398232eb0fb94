#pragma once
// A download session: the requests of one StartDownload call, kept in a pending order and run a
// few at a time as routines on this component; its one finish handler tells the download API when
// every request has ended. Main thread only.
#include "content/ContentTypes.h"
#include "engine/Component.h"
#include "platform/download/ContentDownloadType.h"
#include "platform/download/IRequestManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class RequestBase;

class SessionBase : public engine::Component {
public:
    using DownloadFinishDelegate = std::function<void()>;

    std::vector<std::shared_ptr<RequestBase>> LoadedRequests;
    bool SessionIsInvalid = false;
    int MaxDownloads = 0;

    virtual void Dispose();
    virtual void Push(std::shared_ptr<RequestBase> request) = 0;
    virtual void Reconcile(int numberOfActiveRequests, void* nativeSession) = 0;
    virtual void Excute() = 0;
    virtual void FinalizeSession() = 0;

    virtual void ApplicationBecameActive() {}
    virtual void ApplicationResignedActive() {}
    // Background-enabled requests under way are marked backgrounded, the rest cancelled; the
    // session then stops and reports that it finished.
    virtual void ApplicationEnteredBackground();
    virtual void ApplicationEnteredForeground() {}
    virtual void ApplicationTerminated() {}
    virtual void DownloadStarted(const std::string&) {}
    virtual void DownloadRemoved(const std::string&) {}
    virtual void DownloadFinished(const std::string&) {}
    virtual void DownloadFailed(const std::string&) {}
    virtual void DownloadCancelled(const std::string&) {}
    virtual void DownloadResumed(const std::string&) {}
    virtual void DownloadWroteData(const std::string&, float) {}
    virtual void DownloadSessionBecameInvalid() {}
    virtual void BackgroundDownloadFinished() {}
    virtual void SessionWillBecomeInvalid() {}

    // A null handler is ignored; otherwise it replaces the one before.
    void RegisterFinishHandler(DownloadFinishDelegate handler);
    // The first loaded request with that id, or null.
    std::shared_ptr<RequestBase> FindRequestByID(const std::string& id) const;
    void CancelDownload(const std::shared_ptr<RequestBase>& request);
    void CancelDownload(const std::string& id);
    void Activate(bool active);
    void CallFinishEvent();
    bool IsDownloading() const { return isDownloading; }
    int ActiveDownloads() const { return activeDownloads; }
    int PendingCount() const { return downloadOrdering ? downloadOrdering->Count() : 0; }

    // The page's status text of a state; out of the table: that of FinishedWithErrors.
    static std::string GetStateMap(ContentState state);
    static std::string GetContentTypeMap(ContentDownloadType type);
    // Exact names; anything else is UnknownType.
    static ContentDownloadType GetContentTypeMap(const std::string& name);

    void OnDestroy() override { Dispose(); }

protected:
    std::unique_ptr<IRequestManager> downloadOrdering;
    bool isDownloading = false;
    int activeDownloads = 0;
    DownloadFinishDelegate downloadFinished;
};

} // namespace qv
