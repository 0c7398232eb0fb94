#pragma once
// A test scene's force choke: the bend alone, by the animation.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class ForceChokeInteractionTEST : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    engine::AnimationCurve bendCurve;
    engine::Ref<BendController> bend;

protected:
    void Author(const engine::Json& settings) override;
};

} // namespace qv
