#pragma once
// The receivers of the phone's application controller: each hands its call to the main thread,
// where the event hub's operation is raised (dropped while no hub is provided). Its requests
// to the native side register and send nothing here.
#include <cstdint>
#include <string>

namespace qv {

class AppControllerWrappers {
public:
    static void EngineStartCallback(const std::string& deepLink);
    static void MemoryWarningCallback();
    static void QuorvaneResignedActive();
    static void QuorvaneBecameActive();
    static void QuorvaneEnteredBackground();
    static void QuorvaneEnteredForeground();
    static void QuorvaneTerminated();
    static void OpenDeepLink(const std::string& deepLink);
    static void DownloadStarted(const std::string& id);
    static void DownloadRemoved(const std::string& id);
    static void DownloadFinished(const std::string& id);
    static void DownloadPaused(const std::string& id);
    static void DownloadCancelled(const std::string& id);
    static void DownloadFailed(const std::string& id);
    static void DownloadResumed(const std::string& id);
    static void DownloadWroteData(const std::string& id, float progress);
    static void SessionBecameInvalid();
    static void BackgroundSessionFinished();
    static void DownloadsReconciled(const std::string& jsonData);
    static void SessionWillBecomeInvalid();
    static void AudioSessionWasChanged(const std::string& mode);
    static void NotificationTokenWasChanged(const std::string& data);

    static void Initialize();
    static void EnableAndConfigureNotifications() {}
    static std::uint32_t GetNotificationSetting() { return 0; }
    static std::string GetUserLocale() { return "en-US"; }
    static void RequestFirebaseMessagingToken() {}
    static void LogEvent(const std::string&, const std::string&) {}
    static void SetUserProperty(const std::string&, const std::string&) {}
    static void SetUserId(const std::string&) {}
};

} // namespace qv
