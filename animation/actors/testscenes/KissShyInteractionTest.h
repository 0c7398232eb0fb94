#pragma once
// A test scene's shy kiss over the parts of the shy kiss controller (its crouch and jump, bend and
// slide, made and bound as that controller makes them): the actor's side slides, the head target
// follows the partner's mouth, and the actor either bends or jumps as the pair's heights decide.
#include "animation/actors/KissShyInteraction.h"
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class KissShyInteractionTest : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;
    void CleanUp() override;

    engine::Ref<KissShyInteraction> kiss;

protected:
    void Author(const engine::Json& settings) override;
    engine::Rig* BuiltRig() const override { return kiss.Get() ? kiss.Get()->Rig() : nullptr; }

private:
    engine::Ref<engine::Transform> mouth;
};

} // namespace qv
