#pragma once
// The rigs of an object, as ordered layers that can each be switched on and off. Built once, it is
// evaluated right after the animator on the same object writes its pose (inside the animator's
// update), active layers in order. Each evaluation first gives the bones its constraints drive back
// the values they had before the last one wherever nothing else has written them since, so a bone
// the animation does not touch does not keep a stale correction, and a layer switched off lets the
// animated pose show again.
#include "engine/Component.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Rig.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

#include <vector>

namespace engine {

struct RigLayer {
    Ref<Rig> rig;
    bool active = true;
};

enum class RigTimeUpdateMode { GameTime, UnscaledGameTime, Manual };

class RigBuilder : public Component {
public:
    std::vector<RigLayer>& Layers() { return layers_; }
    const std::vector<RigLayer>& Layers() const { return layers_; }

    // Collects every layer's constraints and the bones they drive; call after changing layers or
    // constraints' bones.
    bool Build();
    bool IsBuilt() const { return built_; }
    void Clear();

    RigTimeUpdateMode TimeUpdateMode() const { return timeUpdateMode_; }
    void SetTimeUpdateMode(RigTimeUpdateMode mode) { timeUpdateMode_ = mode; }

    // Runs the active layers on the current pose.
    void Evaluate();

private:
    struct Driven {
        Ref<Transform> transform;
        Vector3 beforePosition, writtenPosition;
        Quaternion beforeRotation, writtenRotation;
        bool written = false;
    };

    std::vector<RigLayer> layers_;
    std::vector<Driven> driven_;
    bool built_ = false;
    RigTimeUpdateMode timeUpdateMode_ = RigTimeUpdateMode::GameTime;
};

} // namespace engine
