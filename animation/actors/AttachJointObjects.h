#pragma once
#include "engine/Object.h"
#include "engine/Ref.h"

namespace qv {

// A helper joint and the mesh vertex it is glued to.
struct AttachJointObjects {
    engine::Ref<engine::Object> jointGO;
    int attachedID = 0;
};

} // namespace qv
