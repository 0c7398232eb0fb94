#pragma once
// Where host components raise script events on the page; the main view implements it. Events
// raised while no page view exists are dropped by the implementation.
#include <string>

namespace qv {

class IScriptEventSink {
public:
    virtual ~IScriptEventSink() = default;

    virtual void TriggerEvent(const std::string& name) = 0;
    virtual void TriggerEvent(const std::string& name, const std::string& argument) = 0;
    virtual void TriggerEvent(const std::string& name, int argument) = 0;
    virtual void TriggerEvent(const std::string& name, const std::string& argument1, const std::string& argument2) = 0;
};

} // namespace qv
