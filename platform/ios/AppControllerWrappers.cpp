/*
 * Turns calls from the native controller, whatever thread they come on, into tasks on the shared
 * callback queue. A receiver copies its arguments into a lambda and gives it to ToHub, which looks
 * for the hub when the task runs. The hub therefore hears events in the order they were posted,
 * and later than the native call. An event posted before a hub is provided still arrives if there
 * is one by the time the queue is drained.
 */
#include "platform/ios/AppControllerWrappers.h"

#include "host/events/IApplicationEvent.h"
#include "host/startup/ApplicationEventServiceProvider.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"

#include <functional>

namespace qv {
namespace {

// Runs on the main thread with the hub of that moment.
void ToHub(std::function<void(IApplicationEvent&)> call) {
    // The hub is looked up inside the task and not captured, so one that was replaced or withdrawn
    // after the post isn't called through an old pointer.
    native::CallbackQueue::Shared().Post([call = std::move(call)] {
        if (IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService()) call(*hub);
    });
}

} // namespace

// Only writes a log line; the receivers below work without it having run.
void AppControllerWrappers::Initialize() { engine::Log::Info("Setting controller callbacks!"); }

void AppControllerWrappers::EngineStartCallback(const std::string& deepLink) {
    engine::Log::Debug("AppControllerWrappers: engine started");
    // The link is captured by value, because the caller's string may be gone when the task runs.
    // The other receivers with arguments do the same.
    ToHub([deepLink](IApplicationEvent& hub) { hub.EngineStartEvent(deepLink); });
}
void AppControllerWrappers::MemoryWarningCallback() {
    engine::Log::Debug("AppControllerWrappers: memory warning");
    ToHub([](IApplicationEvent& hub) { hub.MemoryWarningEvent(); });
}
void AppControllerWrappers::QuorvaneResignedActive() {
    // The lifecycle receivers log at once on the calling thread, so this line can appear well
    // before the hub hears of the event.
    engine::Log::Debug("AppControllerWrappers: resigned active");
    ToHub([](IApplicationEvent& hub) { hub.ResignedActive(); });
}
void AppControllerWrappers::QuorvaneBecameActive() {
    engine::Log::Debug("AppControllerWrappers: became active");
    ToHub([](IApplicationEvent& hub) { hub.BecameActive(); });
}
void AppControllerWrappers::QuorvaneEnteredBackground() {
    engine::Log::Debug("AppControllerWrappers: entered background");
    ToHub([](IApplicationEvent& hub) { hub.EnteredBackground(); });
}
void AppControllerWrappers::QuorvaneEnteredForeground() {
    engine::Log::Debug("AppControllerWrappers: entered foreground");
    ToHub([](IApplicationEvent& hub) { hub.EnteredForeground(); });
}
void AppControllerWrappers::QuorvaneTerminated() {
    engine::Log::Debug("AppControllerWrappers: terminated");
    ToHub([](IApplicationEvent& hub) { hub.Terminated(); });
}
void AppControllerWrappers::OpenDeepLink(const std::string& deepLink) {
    // Arrives as a hub operation of its own, apart from the link that an engine start carries.
    ToHub([deepLink](IApplicationEvent& hub) { hub.OnOpenDeepLink(deepLink); });
}
void AppControllerWrappers::DownloadStarted(const std::string& id) {
    // The id is all that ties the download events together. Posting order keeps a start ahead of
    // the progress and the end that follow it.
    ToHub([id](IApplicationEvent& hub) { hub.DownloadStarted(id); });
}
void AppControllerWrappers::DownloadRemoved(const std::string& id) {
    ToHub([id](IApplicationEvent& hub) { hub.DownloadRemoved(id); });
}
void AppControllerWrappers::DownloadFinished(const std::string& id) {
    ToHub([id](IApplicationEvent& hub) { hub.DownloadFinished(id); });
}
void AppControllerWrappers::DownloadPaused(const std::string& id) {
    ToHub([id](IApplicationEvent& hub) { hub.DownloadPaused(id); });
}
void AppControllerWrappers::DownloadCancelled(const std::string& id) {
    ToHub([id](IApplicationEvent& hub) { hub.DownloadCancelled(id); });
}
void AppControllerWrappers::DownloadFailed(const std::string& id) {
    ToHub([id](IApplicationEvent& hub) { hub.DownloadFailed(id); });
}
void AppControllerWrappers::DownloadResumed(const std::string& id) {
    ToHub([id](IApplicationEvent& hub) { hub.DownloadResumed(id); });
}
void AppControllerWrappers::DownloadWroteData(const std::string& id, float progress) {
    // Each report becomes its own task and none are merged, so a burst of progress calls gives the
    // hub just as many calls at the next drain. The value is passed on without a range check.
    ToHub([id, progress](IApplicationEvent& hub) { hub.DownloadWroteData(id, progress); });
}
void AppControllerWrappers::SessionBecameInvalid() {
    ToHub([](IApplicationEvent& hub) { hub.SessionBecameInvalid(); });
}
void AppControllerWrappers::BackgroundSessionFinished() {
    ToHub([](IApplicationEvent& hub) { hub.BackgroundSessionFinished(); });
}
void AppControllerWrappers::DownloadsReconciled(const std::string& jsonData) {
    // The text isn't parsed here, so malformed JSON reaches the hub unchanged.
    ToHub([jsonData](IApplicationEvent& hub) { hub.DownloadsReconciled(jsonData); });
}
void AppControllerWrappers::SessionWillBecomeInvalid() {
    // Nothing here pairs this with SessionBecameInvalid; the hub hears the two in the order the
    // native side raised them.
    ToHub([](IApplicationEvent& hub) { hub.SessionWillBecomeInvalid(); });
}
void AppControllerWrappers::AudioSessionWasChanged(const std::string& mode) {
    ToHub([mode](IApplicationEvent& hub) { hub.AudioSessionChanged(mode); });
}
void AppControllerWrappers::NotificationTokenWasChanged(const std::string& data) {
    ToHub([data](IApplicationEvent& hub) { hub.OnNotificationTokenChanged(data); });
}

} // namespace qv
