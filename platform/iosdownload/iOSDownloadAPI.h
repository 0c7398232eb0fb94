#pragma once
// The download API over the native background download service: one native session at a time,
// which goes on transferring while the program is suspended; after a restart the native layer's
// reconcile report brings its sessions back. The application and download events reach every
// session in order.
#include "platform/download/DownloadAPIBase.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace qv {

class iOSDownloadSession;

class iOSDownloadAPI : public DownloadAPIBase {
public:
    static inline int MAX_SESSIONS = 1;
    static inline int MAX_DOWNLOADS_PER_SESSION = 3;
    static inline bool ALLOW_CELLULAR_DOWNLOADS = true;
    static inline const std::string QUORVANE_SESSION_ID = "com.quorvane.downloadcontent";

    bool IsReconciling = false;
    bool ActiveSessionBecameInvalid = false;

    // Sessions are made in the scene that is current when they are needed, unless one is given.
    // Asks the native layer for a reconcile report.
    explicit iOSDownloadAPI(engine::Scene* scene = nullptr);
    ~iOSDownloadAPI() override;

    void AttemptReconcile();
    SessionBase* GetExistingSession() const;
    bool IsRunningSessions() const override;
    // A call while a session exists appends to it; every call's onComplete runs once that session
    // has finished.
    void StartDownload(const engine::Json& downloadData, const DownloadDatabase& contentDatabase,
                       std::function<void()> onComplete) override;
    void UpdateDownloader() override;
    std::unique_ptr<RequestFactoryBase> GetRequestFactory() override;

    void ApplicationBecameActive() override;
    void ApplicationResignedActive() override;
    void ApplicationEnteredBackground() override;
    void ApplicationEnteredForeground() override;
    void ApplicationTerminated() override;
    void DownloadStarted(const std::string& id) override;
    void DownloadRemoved(const std::string& id) override;
    void DownloadFinished(const std::string& id) override;
    void DownloadFailed(const std::string& id) override;
    void DownloadCancelled(const std::string& id) override;
    void DownloadResumed(const std::string& id) override;
    void DownloadWroteData(const std::string& id, float progress) override;
    void DownloadSessionBecameInvalid() override;
    void BackgroundDownloadFinished() override;
    void SessionWillBecomeInvalid() override;
    // The report {"downloading": [...], "finished": [...], "failed": [...]}; each element
    // {"downloadID", "downloadUrl", "checksum", "type"}.
    void DownloadsReconciled(const std::string& jsonData) override;

protected:
    const char* ClassName() const override { return "iOSDownloadAPI"; }

private:
    struct Reconciled {
        iOSDownloadSession* session = nullptr;
        int count = 0;
        std::vector<std::string> ids;
    };
    iOSDownloadSession* CreateSession(std::shared_ptr<std::vector<std::function<void()>>> completions);
    Reconciled CreateReconciledSession(const engine::Json& array);
    void SessionFinished(const engine::Ref<SessionBase>& ref, const std::vector<std::function<void()>>& completions);
    template <class F>
    void ForEachSession(F&& f);
    engine::Scene* Scene() const;

    engine::Scene* scene_ = nullptr;
    // Sessions UpdateDownloader started, the only ones that count as running.
    std::set<const SessionBase*> counted_;
    // The completions of the session that takes new downloads.
    std::map<const SessionBase*, std::shared_ptr<std::vector<std::function<void()>>>> completions_;
};

} // namespace qv
