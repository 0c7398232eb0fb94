#pragma once
// Tries any interaction controller in a test scene: bound and its rig built when the tester wakes,
// set up for the partner when the scene starts, and posed every frame by the actor's animation.
#include "animation/actors/BaseInteractionController.h"

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ref.h"

namespace qv {

class InteractionControllerTester : public engine::Component {
public:
    // The controller tried; the first one below the tester when not set.
    engine::Ref<BaseInteractionController> controller;
    engine::Ref<engine::Object> other;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
};

} // namespace qv
