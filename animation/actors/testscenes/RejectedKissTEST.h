#pragma once
// A test scene's rejected kiss: only the bend towards the partner, and none for a pair of about the
// same height.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class RejectedKissTEST : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    bool shouldBend = true;
    engine::AnimationCurve bendCurve;
    engine::Ref<BendController> bend;

protected:
    void Author(const engine::Json& settings) override;
};

} // namespace qv
