#pragma once
// The hub of application events: what the operating system and the native layer report about the
// application's life, and the page's own life. Subscribers and raisers all run on the main thread;
// native receivers hand their calls over (native::CallbackQueue) before they raise anything here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

using SimpleEvent = std::function<void()>;
using StringParameterEvent = std::function<void(const std::string&)>;
using StringStringParameterEvent = std::function<void(const std::string&, const std::string&)>;
using StringAndFloatEvent = std::function<void(const std::string&, float)>;
using StringIntIntEvent = std::function<void(const std::string&, int, int)>;

// Identifies one subscription; the same handler subscribed twice has two and is called twice.
using EventSubscription = std::uint64_t;

// One event's multicast handler. Handlers run in subscription order; a raise works on the
// handlers present when it began, so subscribing or unsubscribing from inside a handler takes
// effect with the next raise. An exception from a handler reaches the raiser and the remaining
// handlers of that raise are not called.
template <class... Args>
class ApplicationEvent {
public:
    using Handler = std::function<void(Args...)>;

    EventSubscription Subscribe(Handler handler) {
        const EventSubscription id = ++lastId_;
        if (handler) handlers_.emplace_back(id, std::make_shared<Handler>(std::move(handler)));
        return id;
    }
    // False when the subscription is not (or no longer) there.
    bool Unsubscribe(EventSubscription id) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (it->first == id) {
                handlers_.erase(it);
                return true;
            }
        }
        return false;
    }
    std::size_t HandlerCount() const { return handlers_.size(); }
    bool HasHandlers() const { return !handlers_.empty(); }

private:
    friend class ApplicationEventHandler;

    void Raise(Args... args) const {
        if (handlers_.empty()) return;
        std::vector<std::shared_ptr<Handler>> current;
        current.reserve(handlers_.size());
        for (const auto& entry : handlers_) current.push_back(entry.second);
        for (const auto& handler : current) (*handler)(args...);
    }

    std::vector<std::pair<EventSubscription, std::shared_ptr<Handler>>> handlers_;
    EventSubscription lastId_ = 0;
};

using SimpleApplicationEvent = ApplicationEvent<>;
using StringApplicationEvent = ApplicationEvent<const std::string&>;
using StringStringApplicationEvent = ApplicationEvent<const std::string&, const std::string&>;
using StringFloatApplicationEvent = ApplicationEvent<const std::string&, float>;
using StringIntIntApplicationEvent = ApplicationEvent<const std::string&, int, int>;

class IApplicationEvent {
public:
    virtual ~IApplicationEvent() = default;

    // Subscribe and unsubscribe through the event's accessor, e.g.
    //   auto id = events.RecievedMemoryWarning().Subscribe([] { ... });
    //   events.RecievedMemoryWarning().Unsubscribe(id);
    virtual StringApplicationEvent& EngineStarted() = 0;
    virtual SimpleApplicationEvent& RecievedMemoryWarning() = 0;
    virtual SimpleApplicationEvent& RecievedResignedActive() = 0;
    virtual SimpleApplicationEvent& RecievedBecameActive() = 0;
    virtual SimpleApplicationEvent& RecievedEnteredBackground() = 0;
    virtual SimpleApplicationEvent& RecievedEnteredForeground() = 0;
    virtual SimpleApplicationEvent& RecievedTerminated() = 0;
    virtual SimpleApplicationEvent& RecievedUIInitialized() = 0;
    virtual SimpleApplicationEvent& RecievedUIUninitialized() = 0;
    virtual SimpleApplicationEvent& RecievedUIRestarted() = 0;
    virtual StringApplicationEvent& RecievedOnResolved() = 0;
    virtual SimpleApplicationEvent& RecievedBackButton() = 0;
    virtual SimpleApplicationEvent& RecievedLockScreen() = 0;
    virtual SimpleApplicationEvent& RecievedUnlockScreen() = 0;
    virtual StringIntIntApplicationEvent& RecievedOnConfigChanged() = 0;
    virtual StringApplicationEvent& RecievedNotificationToken() = 0;
    virtual StringApplicationEvent& RecievedLoginToken() = 0;
    virtual StringStringApplicationEvent& RecievedGoogleDriveRequest() = 0;
    virtual StringStringApplicationEvent& RecievedGoogleDriveDownload() = 0;
    virtual StringApplicationEvent& OpenDeepLink() = 0;

    virtual void EngineStartEvent(const std::string& deepLink) = 0;
    virtual void MemoryWarningEvent() = 0;
    virtual void ResignedActive() = 0;
    virtual void BecameActive() = 0;
    virtual void EnteredBackground() = 0;
    virtual void EnteredForeground() = 0;
    virtual void Terminated() = 0;
    virtual void UIInitialized() = 0;
    virtual void UIUninitialized() = 0;
    virtual void UIRestarted() = 0;
    virtual void OnResolved(const std::string& jsonData) = 0;
    virtual void OnBackButton() = 0;
    virtual void OnConfigChange(const std::string& configName, int width, int height) = 0;
    virtual void OnNotificationTokenChanged(const std::string& data) = 0;
    virtual void OnLoginTokenChanged(const std::string& data) = 0;
    virtual void OnGoogleDriveRequest(const std::string& id, const std::string& data) = 0;
    virtual void OnGoogleDriveDownload(const std::string& id, const std::string& data) = 0;
    virtual void OnLockScreen() = 0;
    virtual void OnUnlockScreen() = 0;
    virtual void OnOpenDeepLink(const std::string& deepLink) = 0;

    virtual StringApplicationEvent& DownloadStartedEvent() = 0;
    virtual StringApplicationEvent& DownloadRemovedEvent() = 0;
    virtual StringApplicationEvent& DownloadFinishedEvent() = 0;
    virtual StringApplicationEvent& DownloadPausedEvent() = 0;
    virtual StringApplicationEvent& DownloadCancelledEvent() = 0;
    virtual StringApplicationEvent& DownloadFailedEvent() = 0;
    virtual StringApplicationEvent& DownloadResumedEvent() = 0;
    virtual StringFloatApplicationEvent& DownloadWroteDataEvent() = 0;
    virtual SimpleApplicationEvent& SessionBecameInvalidEvent() = 0;
    virtual SimpleApplicationEvent& BackgroundDownloadsFinishedEvent() = 0;
    virtual StringApplicationEvent& DownloadsHaveBeenReconciledEvent() = 0;
    virtual SimpleApplicationEvent& SessionWillBecomeInvalidEvent() = 0;

    virtual void DownloadStarted(const std::string& id) = 0;
    virtual void DownloadRemoved(const std::string& id) = 0;
    virtual void DownloadFinished(const std::string& id) = 0;
    virtual void DownloadPaused(const std::string& id) = 0;
    virtual void DownloadCancelled(const std::string& id) = 0;
    virtual void DownloadFailed(const std::string& id) = 0;
    virtual void DownloadResumed(const std::string& id) = 0;
    virtual void DownloadWroteData(const std::string& id, float progress) = 0;
    virtual void SessionBecameInvalid() = 0;
    virtual void BackgroundSessionFinished() = 0;
    virtual void DownloadsReconciled(const std::string& jsonData) = 0;
    virtual void SessionWillBecomeInvalid() = 0;

    virtual StringApplicationEvent& AudioSessionWasChangedEvent() = 0;
    virtual void AudioSessionChanged(const std::string& mode) = 0;
};

} // namespace qv
