#pragma once
// One interaction controller of an actor's interaction rig: an engine component under the actor's
// object, made from a controller template, bound once to its actor and then set up for a partner,
// posed for the progress of each frame and cleaned up, interaction after interaction.
#include "engine/Component.h"
#include "engine/Json.h"

namespace engine {
class Object;
} // namespace engine

namespace qv {

class BaseInteractionController : public engine::Component {
public:
    // One-time binding to the own actor.
    virtual void Init() = 0;
    // Pose for the progress t (not clamped).
    virtual void SetProgress(float normalizedTime) = 0;
    // Prepare for the partner's scene object.
    virtual void Setup(engine::Object* other) = 0;
    // Back to rest; also called on controllers that never ran.
    virtual void CleanUp() = 0;

    // The template's settings, read once right after the controller is made: the parts it owns
    // (constraints, targets, the bend, slide and arm controllers), curves and offsets.
    virtual void ApplyTemplate(const engine::Json& settings) { (void)settings; }
};

} // namespace qv
