#pragma once
// Holds the blend shapes of the avatar context on its own object at 0 while enabled. Nothing in
// the kit adds it; a template object may carry it.
#include "engine/Component.h"

namespace qv {

class DovinaBlendShapeMaskComponent : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace qv
