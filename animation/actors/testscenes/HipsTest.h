#pragma once
// A test scene's hips placement: the hips drawn to arm's reach in front of the partner while the
// feet stay where they stand, by the hips curve.
#include "animation/actors/CrouchJump.h"
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class HipsTest : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    float ArmLength() const { return armLength; }

    engine::AnimationCurve hipsCurve;
    // The hips' position constraint and the planted feet.
    CrouchJump hips;

protected:
    void Author(const engine::Json& settings) override;

private:
    float armLength = 0.0f;
};

} // namespace qv
