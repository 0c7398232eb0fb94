/*
 * Subscribes to the application hub and passes its events to the page view. The bridge holds the
 * one lasting reference to the target, so destroying it silences the subscriptions.
 */
#include "host/events/AppLifecycleBridge.h"

#include <string>

namespace qv {

AppLifecycleBridge::AppLifecycleBridge(IScriptEventSink* mainView, IApplicationEvent* events)
    : target_(std::make_shared<Target>(Target{mainView})), events_(events) {
    if (!events_) return;
    // The handlers hold the target weakly, so a hub that outlives the bridge stays safe to raise.
    std::weak_ptr<Target> weak = target_;
    auto forward = [weak](const char* name) {
        // Keeps just the pointer to the name, which is sound because the names passed below are
        // string literals that live as long as the program.
        return [weak, name] {
            if (auto target = weak.lock(); target && target->view) target->view->TriggerEvent(name, std::string());
        };
    };
    events_->RecievedBecameActive().Subscribe(forward("appBecameActive"));
    events_->RecievedResignedActive().Subscribe(forward("appEnteredBackground"));
    events_->RecievedMemoryWarning().Subscribe(forward("receivedMemoryWarning"));
    events_->RecievedTerminated().Subscribe(forward("appTerminated"));
    events_->EngineStarted().Subscribe([weak](const std::string& deepLink) {
        if (auto target = weak.lock(); target && target->view) target->view->TriggerEvent("engineStarted", deepLink);
    });
}

AppLifecycleBridge::~AppLifecycleBridge() = default;

} // namespace qv
