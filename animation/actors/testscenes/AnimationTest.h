#pragma once
// A test scene's reach by size: towards a smaller partner the torso leans in and the right hand
// takes the partner's; from a taller one it leans back; with one of the same size the rig is off.
// The head looks at the partner's head.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class AnimationTest : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    bool follow = false;
    engine::AnimationCurve handCurve, torsoCurve;
    engine::Ref<engine::ChainIKConstraint> torso;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    engine::Ref<engine::MultiAimConstraint> head;

protected:
    void Author(const engine::Json& settings) override;

private:
    engine::Ref<engine::Transform> partnerHand, partnerHead;
};

} // namespace qv
