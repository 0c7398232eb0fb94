#pragma once
// What a live avatar-platform character instance needs of the platform's actor glue.
#include <string>

namespace engine {
class Object;
} // namespace engine

namespace qv {

class IDovinaActor {
public:
    virtual ~IDovinaActor() = default;
    // The actor's host object; null once gone.
    virtual engine::Object* HostObject() const = 0;
    // The live platform avatar under the host ("Dovina Context"); null until it exists.
    virtual engine::Object* AvatarObject() const = 0;
    // True once the platform has built the avatar and its rig is prepared.
    virtual bool IsInitialized() const { return true; }
    // Turns the built avatar into a film actor; once, after IsInitialized.
    virtual void ApplyQuorvaneSettings() {}
    virtual float HeightScalar() const = 0;
    virtual float FootHeight() const = 0;
    // Why the avatar could not be built as described (the kit gave up, or parts of the description
    // did not come from the platform); empty while nothing failed.
    virtual std::string LoadError() const { return {}; }
    virtual void Destroy() = 0;
};

} // namespace qv
