#pragma once
// Avatar-platform faces: the joint rotations and blend shapes of the application's face rig turned
// into the platform's face blend shapes and eye bones. A face transform gets a handle only when
// some binding targets it.
#include "animation/actors/TransformBindings.h"

namespace qv {

class DovinaTransformBindings : public TransformBindings {
public:
    // The jaw key whose mouth-open weight is 0.
    static constexpr float JAW_REST_Z = 3.804f;

    DovinaTransformBindings();
    bool ShouldBind(const std::string& name) const override { return !GetParentBindingName(name).empty(); }

private:
    void GenerateBindings();
};

} // namespace qv
