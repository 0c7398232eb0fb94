/*
 * Turns each report about the application's life into a raise of one event held by the hub. A call
 * runs that event's handlers synchronously, on the caller's thread, and returns when the last has
 * finished; with no handlers it does nothing. Arguments are passed on as received, without parsing
 * or checks, and nothing is stored, so a handler subscribed later does not learn of earlier
 * reports. An exception from a handler leaves through the method that raised the event.
 * ApplicationEvent keeps Raise private and befriends this class, so the rest of the program fires
 * events through these methods.
 */
#include "host/events/ApplicationEventHandler.h"

#include "engine/Log.h"

namespace qv {

void ApplicationEventHandler::EngineStartEvent(const std::string& deepLink) {
    // The handlers get a reference to the caller's string; one that keeps the link beyond the call
    // must copy it. The same holds for the other string arguments here.
    engineStarted_.Raise(deepLink);
}

void ApplicationEventHandler::MemoryWarningEvent() {
    recievedMemoryWarning_.Raise();
}

void ApplicationEventHandler::ResignedActive() {
    recievedResignedActive_.Raise();
}

void ApplicationEventHandler::BecameActive() {
    recievedBecameActive_.Raise();
}

void ApplicationEventHandler::EnteredBackground() {
    recievedEnteredBackground_.Raise();
}

void ApplicationEventHandler::EnteredForeground() {
    recievedEnteredForeground_.Raise();
}

void ApplicationEventHandler::Terminated() {
    recievedTerminated_.Raise();
}

void ApplicationEventHandler::UIInitialized() {
    recievedUIInitialized_.Raise();
}

void ApplicationEventHandler::UIUninitialized() {
    recievedUIUninitialized_.Raise();
}

void ApplicationEventHandler::UIRestarted() {
    recievedUIRestarted_.Raise();
}

void ApplicationEventHandler::OnResolved(const std::string& jsonData) {
    recievedOnResolved_.Raise(jsonData);
}

void ApplicationEventHandler::OnBackButton() {
    recievedBackButton_.Raise();
}

void ApplicationEventHandler::OnLoginTokenChanged(const std::string& data) {
    recievedLoginToken_.Raise(data);
}

void ApplicationEventHandler::OnGoogleDriveRequest(const std::string& id, const std::string& data) {
    // Both arguments are strings, so swapping them would still compile: id first, then data, as in
    // the download raise below.
    recievedGoogleDriveRequest_.Raise(id, data);
}

void ApplicationEventHandler::OnGoogleDriveDownload(const std::string& id, const std::string& data) {
    recievedGoogleDriveDownload_.Raise(id, data);
}

void ApplicationEventHandler::OnLockScreen() {
    // Raise already does nothing without handlers; the early return keeps the log line from being
    // written when nobody listens.
    if (!recievedLockScreen_.HasHandlers()) return;
    engine::Log::Info("onLockScreen != null");
    recievedLockScreen_.Raise();
}

void ApplicationEventHandler::OnUnlockScreen() {
    if (!recievedUnlockScreen_.HasHandlers()) return;
    engine::Log::Info("onUnlockScreen != null");
    recievedUnlockScreen_.Raise();
}

void ApplicationEventHandler::OnConfigChange(const std::string& configName, int width, int height) {
    recievedOnConfigChanged_.Raise(configName, width, height);
}

void ApplicationEventHandler::OnNotificationTokenChanged(const std::string& data) {
    recievedNotificationToken_.Raise(data);
}

void ApplicationEventHandler::OnOpenDeepLink(const std::string& deepLink) {
    // Separate from engineStarted_, which also carries a deep link: a subscriber to one is not
    // called for the other.
    openDeepLink_.Raise(deepLink);
}

void ApplicationEventHandler::DownloadStarted(const std::string& id) {
    downloadStartedEvent_.Raise(id);
}

void ApplicationEventHandler::DownloadRemoved(const std::string& id) {
    downloadRemovedEvent_.Raise(id);
}

void ApplicationEventHandler::DownloadFinished(const std::string& id) {
    downloadFinishedEvent_.Raise(id);
}

void ApplicationEventHandler::DownloadPaused(const std::string& id) {
    downloadPausedEvent_.Raise(id);
}

void ApplicationEventHandler::DownloadCancelled(const std::string& id) {
    downloadCancelledEvent_.Raise(id);
}

void ApplicationEventHandler::DownloadFailed(const std::string& id) {
    downloadFailedEvent_.Raise(id);
}

void ApplicationEventHandler::DownloadResumed(const std::string& id) {
    downloadResumedEvent_.Raise(id);
}

void ApplicationEventHandler::DownloadWroteData(const std::string& id, float progress) {
    downloadWroteDataEvent_.Raise(id, progress);
}

void ApplicationEventHandler::SessionBecameInvalid() {
    sessionBecameInvalidEvent_.Raise();
}

void ApplicationEventHandler::BackgroundSessionFinished() {
    // The event is named after the downloads, not the session: subscribers find it under
    // BackgroundDownloadsFinishedEvent().
    backgroundDownloadsFinishedEvent_.Raise();
}

void ApplicationEventHandler::DownloadsReconciled(const std::string& jsonData) {
    downloadsHaveBeenReconciledEvent_.Raise(jsonData);
}

void ApplicationEventHandler::SessionWillBecomeInvalid() {
    sessionWillBecomeInvalidEvent_.Raise();
}

void ApplicationEventHandler::AudioSessionChanged(const std::string& mode) {
    audioSessionWasChangedEvent_.Raise(mode);
}

} // namespace qv
