#pragma once
// Shared by the application-event tests: every hub event with a way to subscribe, raise and
// describe what a handler received, and a page that records script events.
#include "host/events/IApplicationEvent.h"
#include "host/startup/IScriptEventSink.h"

#include <functional>
#include <string>
#include <vector>

namespace qv::testing {

using Record = std::function<void(const std::string&)>;

struct HubEvent {
    std::string name;
    // Subscribes a handler that records its arguments as text; returns the subscription.
    std::function<EventSubscription(IApplicationEvent&, Record)> subscribe;
    std::function<bool(IApplicationEvent&, EventSubscription)> unsubscribe;
    std::function<void(IApplicationEvent&)> raise;
    std::string expected;  // what the handler records for that raise
};

inline std::string Join(std::vector<std::string> parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "|" : "") + parts[i];
    return text;
}

template <class Event, class Raise>
HubEvent MakeSimple(std::string name, Event event, Raise raise) {
    return {name,
            [event](IApplicationEvent& hub, Record record) { return (hub.*event)().Subscribe([record] { record(""); }); },
            [event](IApplicationEvent& hub, EventSubscription id) { return (hub.*event)().Unsubscribe(id); },
            [raise](IApplicationEvent& hub) { (hub.*raise)(); }, ""};
}

template <class Event, class Raise>
HubEvent MakeString(std::string name, Event event, Raise raise, std::string arg) {
    return {name,
            [event](IApplicationEvent& hub, Record record) {
                return (hub.*event)().Subscribe([record](const std::string& a) { record(a); });
            },
            [event](IApplicationEvent& hub, EventSubscription id) { return (hub.*event)().Unsubscribe(id); },
            [raise, arg](IApplicationEvent& hub) { (hub.*raise)(arg); }, arg};
}

template <class Event, class Raise>
HubEvent MakeStringString(std::string name, Event event, Raise raise, std::string a, std::string b) {
    return {name,
            [event](IApplicationEvent& hub, Record record) {
                return (hub.*event)().Subscribe([record](const std::string& x, const std::string& y) { record(Join({x, y})); });
            },
            [event](IApplicationEvent& hub, EventSubscription id) { return (hub.*event)().Unsubscribe(id); },
            [raise, a, b](IApplicationEvent& hub) { (hub.*raise)(a, b); }, Join({a, b})};
}

// The 33 events in table order.
inline std::vector<HubEvent> AllHubEvents() {
    using H = IApplicationEvent;
    std::vector<HubEvent> events = {
        MakeString("EngineStarted", &H::EngineStarted, &H::EngineStartEvent, "qv://start/1"),
        MakeSimple("RecievedMemoryWarning", &H::RecievedMemoryWarning, &H::MemoryWarningEvent),
        MakeSimple("RecievedResignedActive", &H::RecievedResignedActive, &H::ResignedActive),
        MakeSimple("RecievedBecameActive", &H::RecievedBecameActive, &H::BecameActive),
        MakeSimple("RecievedEnteredBackground", &H::RecievedEnteredBackground, &H::EnteredBackground),
        MakeSimple("RecievedEnteredForeground", &H::RecievedEnteredForeground, &H::EnteredForeground),
        MakeSimple("RecievedTerminated", &H::RecievedTerminated, &H::Terminated),
        MakeSimple("RecievedUIInitialized", &H::RecievedUIInitialized, &H::UIInitialized),
        MakeSimple("RecievedUIUninitialized", &H::RecievedUIUninitialized, &H::UIUninitialized),
        MakeSimple("RecievedUIRestarted", &H::RecievedUIRestarted, &H::UIRestarted),
        MakeString("RecievedOnResolved", &H::RecievedOnResolved, &H::OnResolved, "{\"status\":\"success\"}"),
        MakeSimple("RecievedBackButton", &H::RecievedBackButton, &H::OnBackButton),
        MakeSimple("RecievedLockScreen", &H::RecievedLockScreen, &H::OnLockScreen),
        MakeSimple("RecievedUnlockScreen", &H::RecievedUnlockScreen, &H::OnUnlockScreen),
        {"RecievedOnConfigChanged",
         [](H& hub, Record record) {
             return hub.RecievedOnConfigChanged().Subscribe([record](const std::string& name, int w, int h) {
                 record(Join({name, std::to_string(w), std::to_string(h)}));
             });
         },
         [](H& hub, EventSubscription id) { return hub.RecievedOnConfigChanged().Unsubscribe(id); },
         [](H& hub) { hub.OnConfigChange("wrongWinSize", 2560, -1); }, "wrongWinSize|2560|-1"},
        MakeString("RecievedNotificationToken", &H::RecievedNotificationToken, &H::OnNotificationTokenChanged, "token-9"),
        MakeString("RecievedLoginToken", &H::RecievedLoginToken, &H::OnLoginTokenChanged, "login-3"),
        MakeStringString("RecievedGoogleDriveRequest", &H::RecievedGoogleDriveRequest, &H::OnGoogleDriveRequest, "req-1",
                         "[\"/a.quordoc\"]"),
        MakeStringString("RecievedGoogleDriveDownload", &H::RecievedGoogleDriveDownload, &H::OnGoogleDriveDownload,
                         "req-2", ""),
        MakeString("OpenDeepLink", &H::OpenDeepLink, &H::OnOpenDeepLink, "qv://open/x"),
        MakeString("DownloadStartedEvent", &H::DownloadStartedEvent, &H::DownloadStarted, "d-started"),
        MakeString("DownloadRemovedEvent", &H::DownloadRemovedEvent, &H::DownloadRemoved, "d-removed"),
        MakeString("DownloadFinishedEvent", &H::DownloadFinishedEvent, &H::DownloadFinished, "d-finished"),
        MakeString("DownloadPausedEvent", &H::DownloadPausedEvent, &H::DownloadPaused, "d-paused"),
        MakeString("DownloadCancelledEvent", &H::DownloadCancelledEvent, &H::DownloadCancelled, "d-cancelled"),
        MakeString("DownloadFailedEvent", &H::DownloadFailedEvent, &H::DownloadFailed, "d-failed"),
        MakeString("DownloadResumedEvent", &H::DownloadResumedEvent, &H::DownloadResumed, "d-resumed"),
        {"DownloadWroteDataEvent",
         [](H& hub, Record record) {
             return hub.DownloadWroteDataEvent().Subscribe(
                 [record](const std::string& id, float progress) { record(Join({id, std::to_string(progress)})); });
         },
         [](H& hub, EventSubscription id) { return hub.DownloadWroteDataEvent().Unsubscribe(id); },
         [](H& hub) { hub.DownloadWroteData("d-data", 0.25f); }, "d-data|" + std::to_string(0.25f)},
        MakeSimple("SessionBecameInvalidEvent", &H::SessionBecameInvalidEvent, &H::SessionBecameInvalid),
        MakeSimple("BackgroundDownloadsFinishedEvent", &H::BackgroundDownloadsFinishedEvent, &H::BackgroundSessionFinished),
        MakeString("DownloadsHaveBeenReconciledEvent", &H::DownloadsHaveBeenReconciledEvent, &H::DownloadsReconciled, "[]"),
        MakeSimple("SessionWillBecomeInvalidEvent", &H::SessionWillBecomeInvalidEvent, &H::SessionWillBecomeInvalid),
        MakeString("AudioSessionWasChangedEvent", &H::AudioSessionWasChangedEvent, &H::AudioSessionChanged, "playback"),
    };
    return events;
}

struct PageEvent {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const PageEvent&) const = default;
};

class RecordingPage : public IScriptEventSink {
public:
    void TriggerEvent(const std::string& name) override { events.push_back({name, {}}); }
    void TriggerEvent(const std::string& name, const std::string& a) override { events.push_back({name, {a}}); }
    void TriggerEvent(const std::string& name, int a) override { events.push_back({name, {std::to_string(a)}}); }
    void TriggerEvent(const std::string& name, const std::string& a, const std::string& b) override {
        events.push_back({name, {a, b}});
    }
    std::vector<PageEvent> events;
};

} // namespace qv::testing
