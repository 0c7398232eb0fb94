#pragma once
// The entry point of every content download: decides per item whether a download is needed
// (installed with the same checksum, outdated, already in a session), makes one session of the
// items of each call, queues the sessions, answers status queries and cancellations by product
// id, and holds the page view the requests report to. Main thread only.
#include "engine/Json.h"
#include "engine/Ref.h"
#include "host/startup/IScriptEventSink.h"
#include "platform/download/ContentDownloadType.h"
#include "platform/download/DownloadDatabase.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class ContentUpdateBase;
class RequestBase;
class RequestFactoryBase;
class SessionBase;

class DownloadAPIBase {
public:
    // Bound on the items of one call.
    static constexpr std::size_t MAX_REQUESTS_PER_CALL = 256;

    // One element of a request array, read as the page sent it.
    struct RequestItem {
        std::string productID;
        std::string downloadSource;
        std::uint32_t checksum = 0;
        ContentDownloadType contentType = ContentDownloadType::UnknownType;
        bool backgroundEnabled = false;
    };

    virtual ~DownloadAPIBase();

    virtual bool IsRunningSessions() const = 0;
    // Builds one session of the array and queues it; onComplete runs once it has finished. An
    // element with a refused id or address is told to the page as not installed with its reason;
    // when onComplete is given, the array with such an element throws before anything is
    // announced or queued.
    virtual void StartDownload(const engine::Json& downloadData, const DownloadDatabase& contentDatabase,
                               std::function<void()> onComplete) = 0;
    virtual void UpdateDownloader() = 0;
    virtual std::unique_ptr<RequestFactoryBase> GetRequestFactory() = 0;

    virtual void ApplicationBecameActive() {}
    virtual void ApplicationResignedActive() {}
    virtual void ApplicationEnteredBackground() {}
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
    virtual void DownloadsReconciled(const std::string&) {}
    virtual void SessionWillBecomeInvalid() {}

    void AddRequestToSession(SessionBase* session, const std::shared_ptr<RequestBase>& request,
                             const DownloadDatabase& contentDatabase);
    std::shared_ptr<RequestBase> CreateRequest(RequestFactoryBase* factory, const DownloadDatabase& contentDatabase,
                                               const std::string& productID, const std::string& downloadSource,
                                               std::uint32_t checksum, ContentDownloadType contentType,
                                               bool backgroundEnabled, bool reconciled);
    // The first unfinished session holding a request with the id.
    SessionBase* ProductInDownloadSessions(const std::string& productID) const;
    static ContentDownloadType GetContentType(const std::string& name);
    void CancelDownload(const engine::Json& downloadData);
    void SetMainView(IScriptEventSink* view) { ActiveMainView = engine::Ref<IScriptEventSink>(view); }
    IScriptEventSink* GetActiveMainView() const { return ActiveMainView.Get(); }
    void SendProgressUpdates(bool send) { sendProgressUpdates = send; }
    bool ProgressUpdates() const { return sendProgressUpdates; }
    std::string StatusForID(const std::string& productID) const;

    // Raises "bundleStatusChanged" with the state on the page view of the moment, if any.
    void RaiseStatus(const engine::Json& state) const;
    // Keeps an install step alive until it has reported.
    void KeepInstallStep(std::shared_ptr<ContentUpdateBase> step);
    void ReleaseInstallStep(const ContentUpdateBase* step);
    std::size_t PendingInstallSteps() const { return installSteps_->size(); }

    // Throws std::invalid_argument for an element that cannot be read.
    static RequestItem ReadRequest(const engine::Json& element);
    // A JSON value as text: strings as they are, numbers and booleans in their text form; none for
    // a missing key or null.
    static std::optional<std::string> TextOf(const engine::Json& element, const char* key);
    static std::uint32_t ParseChecksum(const std::optional<std::string>& text);

    int NumberOfActiveSessions() const { return numberOfActiveSessions; }
    std::size_t QueuedSessions() const { return sessions.size(); }
    std::size_t UnfinishedSessions() const { return activeSessions.size(); }

protected:
    engine::Ref<IScriptEventSink> ActiveMainView;
    std::deque<engine::Ref<SessionBase>> sessions;
    std::vector<engine::Ref<SessionBase>> activeSessions;
    int numberOfActiveSessions = 0;
    bool sendProgressUpdates = false;

    virtual const char* ClassName() const { return "DownloadAPIBase"; }

private:
    std::shared_ptr<std::vector<std::shared_ptr<ContentUpdateBase>>> installSteps_ =
        std::make_shared<std::vector<std::shared_ptr<ContentUpdateBase>>>();
};

} // namespace qv
