#pragma once
// Forwards five application events to the page: became active -> "appBecameActive", resigned
// active -> "appEnteredBackground", memory warning -> "receivedMemoryWarning", terminated ->
// "appTerminated" (each with the empty text), engine started -> "engineStarted" with the link.
#include "host/events/IApplicationEvent.h"
#include "host/platform/IMetricsObject.h"
#include "host/startup/IScriptEventSink.h"

#include <memory>

namespace qv {

class AppLifecycleBridge final : public IMetricsObject {
public:
    // Either may be null: without events nothing is subscribed, without a view the page events are
    // dropped. The subscriptions stay for the hub's life; after the bridge is gone they do nothing.
    AppLifecycleBridge(IScriptEventSink* mainView, IApplicationEvent* events);
    ~AppLifecycleBridge() override;

    AppLifecycleBridge(const AppLifecycleBridge&) = delete;
    AppLifecycleBridge& operator=(const AppLifecycleBridge&) = delete;

    IScriptEventSink* MainView() const { return target_->view; }
    IApplicationEvent* Events() const { return events_; }

private:
    struct Target {
        IScriptEventSink* view = nullptr;
    };
    std::shared_ptr<Target> target_;
    IApplicationEvent* events_;
};

} // namespace qv
