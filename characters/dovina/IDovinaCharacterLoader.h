#pragma once
// What the actor uses of the platform client's character loader, a component the kit puts on the
// host: started by the engine, it initialises the kit, creates the live avatar on a child
// "Dovina Context" of the host and applies the metadata.
#include <functional>
#include <optional>
#include <string>

namespace qv {

class IDovinaContext;

class IDovinaCharacterLoader {
public:
    using Event = std::function<void()>;
    virtual ~IDovinaCharacterLoader() = default;
    // The live avatar; null until created.
    virtual IDovinaContext* Context() const = 0;
    // Replaces the listeners of the kit's "context created" and "initialised" events.
    virtual void SetContextCreated(Event event) = 0;
    virtual void SetOnInitialized(Event event) = 0;
    // Why the loader gave up (no description, no initializer, a time-out); empty until then.
    virtual const std::optional<std::string>& LoadError() const = 0;
};

} // namespace qv
