#pragma once
// What the swing bones ask of the avatar context they belong to: its current level-of-detail
// reductions. The avatar context implements it.
#include "avatar/periphery/DovinaLODFlags.h"

namespace qv {

class IDovinaLODContext {
public:
    virtual ~IDovinaLODContext() = default;
    virtual DovinaLODFlags LODFlags() const = 0;
};

} // namespace qv
