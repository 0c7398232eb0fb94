#pragma once
// The page as a recording sink of script events, for download tests.
#include "engine/Component.h"
#include "engine/Json.h"
#include "host/startup/IScriptEventSink.h"

#include <string>
#include <vector>

namespace qv::test {

// The page: every event raised on it, in order.
class PageEvents : public engine::Component, public IScriptEventSink {
public:
    struct Event {
        std::string name;
        std::string argument;
    };
    void TriggerEvent(const std::string& name) override { events.push_back({name, ""}); }
    void TriggerEvent(const std::string& name, const std::string& argument) override { events.push_back({name, argument}); }
    void TriggerEvent(const std::string& name, int argument) override { events.push_back({name, std::to_string(argument)}); }
    void TriggerEvent(const std::string& name, const std::string& a, const std::string&) override {
        events.push_back({name, a});
    }
    // The "bundleStatusChanged" payloads of one product, in order.
    std::vector<engine::Json> StatesOf(const std::string& productId) const {
        std::vector<engine::Json> out;
        for (const Event& e : events) {
            if (e.name != "bundleStatusChanged") continue;
            engine::Json state = engine::Json::parse(e.argument);
            if (state.value("productId", std::string()) == productId) out.push_back(state);
        }
        return out;
    }
    // The statuses of one product, with runs of progress events folded into one "downloading".
    std::vector<std::string> StatusesOf(const std::string& productId) const {
        std::vector<std::string> out;
        for (const engine::Json& state : StatesOf(productId)) {
            const std::string status = state.value("status", std::string());
            if (out.empty() || out.back() != status || status != "downloading") out.push_back(status);
        }
        return out;
    }
    std::vector<Event> events;
};

} // namespace qv::test
