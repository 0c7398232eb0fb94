#include "host/events/AppLifecycleBridge.h"
#include "host/events/ApplicationEventHandler.h"
#include "host/platform/MetricsHandler.h"

#include "ApplicationEventTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qv::AppLifecycleBridge;
using qv::ApplicationEventHandler;
using qv::testing::PageEvent;
using qv::testing::RecordingPage;

TEST(AppLifecycleBridgeTest, ForwardsExactlyItsFiveEventsToThePage) {
    ApplicationEventHandler hub;
    RecordingPage page;
    AppLifecycleBridge bridge(&page, &hub);
    for (const auto& e : qv::testing::AllHubEvents()) e.raise(hub);
    EXPECT_EQ(page.events, (std::vector<PageEvent>{
                               {"engineStarted", {"qv://start/1"}},
                               {"receivedMemoryWarning", {""}},
                               {"appEnteredBackground", {""}},
                               {"appBecameActive", {""}},
                               {"appTerminated", {""}},
                           }));
}

TEST(AppLifecycleBridgeTest, MemoryWarningHandlersRunInTheOrderTheHostSubscribedThem) {
    ApplicationEventHandler hub;
    RecordingPage page;
    std::vector<std::string> order;
    hub.RecievedMemoryWarning().Subscribe([&] { order.push_back("unload assets"); });
    AppLifecycleBridge bridge(&page, &hub);
    hub.RecievedMemoryWarning().Subscribe([&] {
        order.push_back(page.events.empty() ? "cache before page" : "cache after page");
    });
    hub.MemoryWarningEvent();
    EXPECT_EQ(order, (std::vector<std::string>{"unload assets", "cache after page"}));
}

TEST(AppLifecycleBridgeTest, TheEngineStartedLinkIsStoredBeforeThePageSeesIt) {
    ApplicationEventHandler hub;
    RecordingPage page;
    std::string stored;
    hub.EngineStarted().Subscribe([&](const std::string& link) {
        EXPECT_TRUE(page.events.empty());
        stored = link;
    });
    AppLifecycleBridge bridge(&page, &hub);
    hub.EngineStartEvent("qv://open/manuscript");
    EXPECT_EQ(stored, "qv://open/manuscript");
    EXPECT_EQ(page.events, (std::vector<PageEvent>{{"engineStarted", {"qv://open/manuscript"}}}));
}

TEST(AppLifecycleBridgeTest, WithoutAPageTheOtherMemoryWarningHandlersStillRun) {
    ApplicationEventHandler hub;
    int others = 0;
    hub.RecievedMemoryWarning().Subscribe([&] { ++others; });
    AppLifecycleBridge bridge(nullptr, &hub);
    hub.RecievedMemoryWarning().Subscribe([&] { ++others; });
    hub.MemoryWarningEvent();
    EXPECT_EQ(others, 2);
}

TEST(AppLifecycleBridgeTest, WithoutEventsNothingIsSubscribed) {
    RecordingPage page;
    AppLifecycleBridge bridge(&page, nullptr);
    EXPECT_EQ(bridge.Events(), nullptr);
    EXPECT_EQ(bridge.MainView(), &page);
}

TEST(AppLifecycleBridgeTest, AHubThatOutlivesTheBridgeCanStillBeRaised) {
    ApplicationEventHandler hub;
    RecordingPage page;
    { AppLifecycleBridge bridge(&page, &hub); }
    hub.Terminated();
    hub.EngineStartEvent("x");
    EXPECT_TRUE(page.events.empty());
}

TEST(MetricsHandlerTest, KeepsItsHandlersInOrderAndIgnoresNull) {
    ApplicationEventHandler hub;
    RecordingPage page;
    qv::MetricsHandler metrics;
    auto bridge = std::make_unique<AppLifecycleBridge>(&page, &hub);
    auto* first = bridge.get();
    metrics.AddHandler(std::move(bridge));
    metrics.AddHandler(nullptr);
    metrics.AddHandler(std::make_unique<AppLifecycleBridge>(nullptr, nullptr));
    ASSERT_EQ(metrics.HandlerCount(), 2u);
    EXPECT_EQ(metrics.Handler(0), first);
    hub.Terminated();
    EXPECT_EQ(page.events, (std::vector<PageEvent>{{"appTerminated", {""}}})) << "the kept bridge stays subscribed";
}

} // namespace
