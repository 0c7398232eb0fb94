/*
 * Holds one event object per kind of report and gives it two sides: an accessor through which
 * subscribers reach it and a method that raises it. Control goes from the raising method to the
 * handlers in the order they subscribed. The events are independent, and no order between related
 * ones, such as the start and finish of a download, is enforced here. There is no lock, so
 * subscribing, unsubscribing and raising must stay on one thread. A new event needs a member, an
 * accessor and a raising method, the last two declared in IApplicationEvent as well.
 */
#pragma once
// The one implementation of the application event hub, created and published at start-up.
#include "host/events/IApplicationEvent.h"

#include <string>

namespace qv {

// The events live inside this object, so a reference from an accessor dangles once the hub is
// destroyed; subscribers must not unsubscribe through it after that.
class ApplicationEventHandler final : public IApplicationEvent {
public:
    // Returned by reference because an ApplicationEvent can be copied: after auto e =
    // hub.EngineStarted(), a Subscribe on e would add the handler to the copy, which no raise here
    // reaches. Use auto& or chain the call.
    StringApplicationEvent& EngineStarted() override { return engineStarted_; }
    SimpleApplicationEvent& RecievedMemoryWarning() override { return recievedMemoryWarning_; }
    SimpleApplicationEvent& RecievedResignedActive() override { return recievedResignedActive_; }
    SimpleApplicationEvent& RecievedBecameActive() override { return recievedBecameActive_; }
    SimpleApplicationEvent& RecievedEnteredBackground() override { return recievedEnteredBackground_; }
    SimpleApplicationEvent& RecievedEnteredForeground() override { return recievedEnteredForeground_; }
    SimpleApplicationEvent& RecievedTerminated() override { return recievedTerminated_; }
    SimpleApplicationEvent& RecievedUIInitialized() override { return recievedUIInitialized_; }
    SimpleApplicationEvent& RecievedUIUninitialized() override { return recievedUIUninitialized_; }
    SimpleApplicationEvent& RecievedUIRestarted() override { return recievedUIRestarted_; }
    StringApplicationEvent& RecievedOnResolved() override { return recievedOnResolved_; }
    SimpleApplicationEvent& RecievedBackButton() override { return recievedBackButton_; }
    // HasHandlers() on this event and on the unlock event decides whether their raising methods
    // log, so a subscription here also turns on that log line.
    SimpleApplicationEvent& RecievedLockScreen() override { return recievedLockScreen_; }
    SimpleApplicationEvent& RecievedUnlockScreen() override { return recievedUnlockScreen_; }
    StringIntIntApplicationEvent& RecievedOnConfigChanged() override { return recievedOnConfigChanged_; }
    // Same type as the login token's event below, so a mix-up of the two would compile.
    StringApplicationEvent& RecievedNotificationToken() override { return recievedNotificationToken_; }
    StringApplicationEvent& RecievedLoginToken() override { return recievedLoginToken_; }
    StringStringApplicationEvent& RecievedGoogleDriveRequest() override { return recievedGoogleDriveRequest_; }
    StringStringApplicationEvent& RecievedGoogleDriveDownload() override { return recievedGoogleDriveDownload_; }
    StringApplicationEvent& OpenDeepLink() override { return openDeepLink_; }

    // The raising side. Handlers run inside these calls, so a slow handler holds up the caller,
    // and if a handler raises another event, that event's handlers finish first.
    void EngineStartEvent(const std::string& deepLink) override;
    void MemoryWarningEvent() override;
    void ResignedActive() override;
    void BecameActive() override;
    void EnteredBackground() override;
    void EnteredForeground() override;
    void Terminated() override;
    void UIInitialized() override;
    void UIUninitialized() override;
    void UIRestarted() override;
    void OnResolved(const std::string& jsonData) override;
    void OnBackButton() override;
    void OnLoginTokenChanged(const std::string& data) override;
    void OnGoogleDriveRequest(const std::string& id, const std::string& data) override;
    void OnGoogleDriveDownload(const std::string& id, const std::string& data) override;
    void OnLockScreen() override;
    void OnUnlockScreen() override;
    void OnConfigChange(const std::string& configName, int width, int height) override;
    void OnNotificationTokenChanged(const std::string& data) override;
    void OnOpenDeepLink(const std::string& deepLink) override;

    StringApplicationEvent& DownloadStartedEvent() override { return downloadStartedEvent_; }
    StringApplicationEvent& DownloadRemovedEvent() override { return downloadRemovedEvent_; }
    StringApplicationEvent& DownloadFinishedEvent() override { return downloadFinishedEvent_; }
    StringApplicationEvent& DownloadPausedEvent() override { return downloadPausedEvent_; }
    StringApplicationEvent& DownloadCancelledEvent() override { return downloadCancelledEvent_; }
    StringApplicationEvent& DownloadFailedEvent() override { return downloadFailedEvent_; }
    StringApplicationEvent& DownloadResumedEvent() override { return downloadResumedEvent_; }
    StringFloatApplicationEvent& DownloadWroteDataEvent() override { return downloadWroteDataEvent_; }
    SimpleApplicationEvent& SessionBecameInvalidEvent() override { return sessionBecameInvalidEvent_; }
    // Raised by BackgroundSessionFinished(), not by DownloadFinished(), which reports one id at a
    // time.
    SimpleApplicationEvent& BackgroundDownloadsFinishedEvent() override { return backgroundDownloadsFinishedEvent_; }
    StringApplicationEvent& DownloadsHaveBeenReconciledEvent() override { return downloadsHaveBeenReconciledEvent_; }
    SimpleApplicationEvent& SessionWillBecomeInvalidEvent() override { return sessionWillBecomeInvalidEvent_; }

    void DownloadStarted(const std::string& id) override;
    void DownloadRemoved(const std::string& id) override;
    void DownloadFinished(const std::string& id) override;
    void DownloadPaused(const std::string& id) override;
    void DownloadCancelled(const std::string& id) override;
    void DownloadFailed(const std::string& id) override;
    void DownloadResumed(const std::string& id) override;
    void DownloadWroteData(const std::string& id, float progress) override;
    void SessionBecameInvalid() override;
    void BackgroundSessionFinished() override;
    void DownloadsReconciled(const std::string& jsonData) override;
    void SessionWillBecomeInvalid() override;

    StringApplicationEvent& AudioSessionWasChangedEvent() override { return audioSessionWasChangedEvent_; }
    void AudioSessionChanged(const std::string& mode) override;

private:
    // Subscription ids count from 1 in each event separately: the first Subscribe on
    // engineStarted_ and the first on recievedMemoryWarning_ both return 1. Unsubscribe therefore
    // has to go to the event that gave the id; on another it returns false or removes somebody
    // else's handler.
    StringApplicationEvent engineStarted_;
    SimpleApplicationEvent recievedMemoryWarning_;
    SimpleApplicationEvent recievedResignedActive_;
    SimpleApplicationEvent recievedBecameActive_;
    SimpleApplicationEvent recievedEnteredBackground_;
    SimpleApplicationEvent recievedEnteredForeground_;
    SimpleApplicationEvent recievedTerminated_;
    SimpleApplicationEvent recievedUIInitialized_;
    SimpleApplicationEvent recievedUIUninitialized_;
    SimpleApplicationEvent recievedUIRestarted_;
    StringApplicationEvent recievedOnResolved_;
    SimpleApplicationEvent recievedBackButton_;
    SimpleApplicationEvent recievedLockScreen_;
    SimpleApplicationEvent recievedUnlockScreen_;
    StringIntIntApplicationEvent recievedOnConfigChanged_;
    StringApplicationEvent recievedNotificationToken_;
    StringApplicationEvent recievedLoginToken_;
    StringStringApplicationEvent recievedGoogleDriveRequest_;
    StringStringApplicationEvent recievedGoogleDriveDownload_;
    StringApplicationEvent openDeepLink_;
    // One event serves all downloads: its handlers are called for every id and must pick out their
    // own.
    StringApplicationEvent downloadStartedEvent_;
    StringApplicationEvent downloadRemovedEvent_;
    StringApplicationEvent downloadFinishedEvent_;
    StringApplicationEvent downloadPausedEvent_;
    StringApplicationEvent downloadCancelledEvent_;
    StringApplicationEvent downloadFailedEvent_;
    StringApplicationEvent downloadResumedEvent_;
    StringFloatApplicationEvent downloadWroteDataEvent_;
    // Distinct from sessionWillBecomeInvalidEvent_; the raiser alone determines whether and in
    // which order the two come.
    SimpleApplicationEvent sessionBecameInvalidEvent_;
    SimpleApplicationEvent backgroundDownloadsFinishedEvent_;
    StringApplicationEvent downloadsHaveBeenReconciledEvent_;
    SimpleApplicationEvent sessionWillBecomeInvalidEvent_;
    StringApplicationEvent audioSessionWasChangedEvent_;
};

} // namespace qv
