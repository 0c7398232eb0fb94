#include "host/events/ApplicationEventHandler.h"

#include "ApplicationEventTestSupport.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qv::ApplicationEventHandler;
using qv::EventSubscription;
using qv::testing::AllHubEvents;

TEST(ApplicationEventHandlerTest, ThereAreThirtyThreeDistinctEvents) {
    auto events = AllHubEvents();
    std::set<std::string> names;
    for (const auto& e : events) names.insert(e.name);
    EXPECT_EQ(events.size(), 33u);
    EXPECT_EQ(names.size(), 33u);
}

TEST(ApplicationEventHandlerTest, EachRaiseReachesOnlyItsOwnEventWithItsArguments) {
    ApplicationEventHandler hub;
    auto events = AllHubEvents();
    std::vector<std::string> got;
    for (const auto& e : events) {
        e.subscribe(hub, [&got, name = e.name](const std::string& args) { got.push_back(name + ":" + args); });
    }
    for (const auto& e : events) {
        got.clear();
        e.raise(hub);
        EXPECT_EQ(got, std::vector<std::string>{e.name + ":" + e.expected}) << e.name;
    }
}

TEST(ApplicationEventHandlerTest, RaisingWithoutSubscribersDoesNothing) {
    ApplicationEventHandler hub;
    for (const auto& e : AllHubEvents()) EXPECT_NO_THROW(e.raise(hub)) << e.name;
}

TEST(ApplicationEventHandlerTest, HandlersRunInSubscriptionOrderAndARepeatedHandlerRunsEachTime) {
    for (const auto& e : AllHubEvents()) {
        ApplicationEventHandler hub;
        std::vector<std::string> order;
        auto first = [&](const std::string&) { order.push_back("first"); };
        e.subscribe(hub, first);
        e.subscribe(hub, [&](const std::string&) { order.push_back("second"); });
        const EventSubscription again = e.subscribe(hub, first);
        e.raise(hub);
        EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first"})) << e.name;

        order.clear();
        EXPECT_TRUE(e.unsubscribe(hub, again));
        EXPECT_FALSE(e.unsubscribe(hub, again)) << "a subscription is removed once";
        e.raise(hub);
        EXPECT_EQ(order, (std::vector<std::string>{"first", "second"})) << e.name;
    }
}

TEST(ApplicationEventHandlerTest, AThrowingHandlerStopsTheRaiseAndReachesTheRaiser) {
    ApplicationEventHandler hub;
    std::vector<int> ran;
    hub.RecievedEnteredBackground().Subscribe([&] { ran.push_back(1); });
    hub.RecievedEnteredBackground().Subscribe([] { throw std::runtime_error("handler failed"); });
    hub.RecievedEnteredBackground().Subscribe([&] { ran.push_back(3); });
    EXPECT_THROW(hub.EnteredBackground(), std::runtime_error);
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(ApplicationEventHandlerTest, AHandlerMayUnsubscribeItselfWhileTheEventIsRaised) {
    // The share result handler leaves once its result has arrived.
    ApplicationEventHandler hub;
    std::vector<std::string> got;
    EventSubscription pending = 0;
    pending = hub.RecievedOnResolved().Subscribe([&](const std::string& json) {
        got.push_back("share:" + json);
        hub.RecievedOnResolved().Unsubscribe(pending);
    });
    hub.RecievedOnResolved().Subscribe([&](const std::string& json) { got.push_back("save:" + json); });
    hub.OnResolved("{\"status\":\"success\"}");
    hub.OnResolved("{}");
    EXPECT_EQ(got, (std::vector<std::string>{"share:{\"status\":\"success\"}", "save:{\"status\":\"success\"}", "save:{}"}));
    EXPECT_EQ(hub.RecievedOnResolved().HandlerCount(), 1u);
}

TEST(ApplicationEventHandlerTest, AHandlerSubscribedDuringARaiseRunsFromTheNextRaise) {
    ApplicationEventHandler hub;
    int late = 0;
    hub.RecievedBackButton().Subscribe([&] { hub.RecievedBackButton().Subscribe([&] { ++late; }); });
    hub.OnBackButton();
    EXPECT_EQ(late, 0);
    hub.OnBackButton();
    EXPECT_EQ(late, 1);
}

TEST(ApplicationEventHandlerTest, ScreenLockRaisesLogOnlyWhenSomeoneListens) {
    struct Case {
        const char* text;
        void (ApplicationEventHandler::*raise)();
        qv::SimpleApplicationEvent& (ApplicationEventHandler::*event)();
    };
    for (const auto& c : {Case{"onLockScreen != null", &ApplicationEventHandler::OnLockScreen,
                               &ApplicationEventHandler::RecievedLockScreen},
                          Case{"onUnlockScreen != null", &ApplicationEventHandler::OnUnlockScreen,
                               &ApplicationEventHandler::RecievedUnlockScreen}}) {
        ApplicationEventHandler hub;
        engine::LogCapture log;
        (hub.*c.raise)();
        EXPECT_FALSE(log.Contains(c.text));
        bool called = false;
        (hub.*c.event)().Subscribe([&] {
            EXPECT_TRUE(log.Contains(c.text)) << "logged before the handlers run";
            called = true;
        });
        (hub.*c.raise)();
        EXPECT_TRUE(called);
    }
}

} // namespace
