#pragma once
// Builds the rig builder on its object again, for a test scene whose rigs changed.
#include "engine/Component.h"

namespace qv {

class RigTester : public engine::Component {
public:
    // False when the object has no rig builder or it did not build.
    bool Rebuild();
};

} // namespace qv
