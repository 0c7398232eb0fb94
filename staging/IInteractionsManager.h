#pragma once
// What the stage needs of an actor's two-actor interaction driver, a component on its object.
namespace qv {

class IInteractionsManager {
public:
    virtual ~IInteractionsManager() = default;
    // Ends the actor's interaction rig.
    virtual void Cleanup() = 0;
};

} // namespace qv
