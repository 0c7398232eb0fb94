#pragma once
// A test scene's seated high five: one forearm (the left with useLeft) lays the palm against the
// partner's, the head looks at the partner's head, and the actor bends by the bend curve.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class HighFiveSittingInteractionTEST : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    bool useLeft = false;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;

protected:
    void Author(const engine::Json& settings) override;

private:
    engine::Ref<engine::Transform> partnerHand, partnerHead;
};

} // namespace qv
