#pragma once
// Decides, once per late frame and per avatar, which reductions an avatar gets.
#include "avatar/periphery/DovinaLODFlags.h"

namespace engine {
class Camera;
}

namespace qv {

struct DovinaLOD;

class IDovinaLODPolicy {
public:
    virtual ~IDovinaLODPolicy() = default;
    virtual void Begin(const engine::Camera& camera) = 0;
    virtual DovinaLODFlags GetLODFlag(const engine::Camera& camera, const DovinaLOD& dovinaLod) = 0;
    virtual void End() = 0;
    // Editor drawing aid; nothing outside an editor.
    virtual void OnDrawGizmos() {}
};

} // namespace qv
