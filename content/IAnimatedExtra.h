#pragma once
// The animation of a background extra: an idle started at a share of its length and a head that
// turns towards a target on request. A component on the extra's object; the scene instance
// prepares it when it shows its extras.
#include "content/IVFX.h"

#include "engine/Vector3.h"

#include <string>

namespace engine {
class Transform;
}

namespace qv {

class IAnimatedExtra : public IVFX {
public:
    // offset: the normalised start of the idle (0..1).
    virtual void SetAnimation(const std::string& animationID, float offset, const std::string& stance,
                              bool extrasAttentive) = 0;
    // Turns the head towards the target until reset or stopped; durationMS is kept, not read.
    virtual void TriggerLookat(engine::Transform* target, const engine::Vector3& targetCenterOfMass,
                               std::int32_t durationMS) = 0;
};

} // namespace qv
