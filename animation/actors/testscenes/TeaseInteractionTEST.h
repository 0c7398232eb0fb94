#pragma once
// A test scene's tease: the slide towards the partner and the bend, by the animation.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class TeaseInteractionTEST : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;
    void CleanUp() override;

    engine::AnimationCurve bendCurve;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;

protected:
    void Author(const engine::Json& settings) override;
};

} // namespace qv
