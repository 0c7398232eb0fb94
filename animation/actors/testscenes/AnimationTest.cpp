/*
 * Compares the two actors' vertical scale once in Setup and lets that choose the pose, which
 * SetProgress then weights by two curves. Init puts the torso target on the head bone, so Setup's
 * offset starts from there. The head's source and the followed hand's target are placed again on
 * every SetProgress call, while the torso's target is left where Setup put it.
 */
#include "animation/actors/testscenes/AnimationTest.h"

namespace qv {

using B = engine::HumanBodyBones;

void AnimationTest::Author(const engine::Json& s) {
    torso = AddChainIK("Torso");
    hand = AddTwoBoneIK("RightHandIK");
    head = AddAim("HeadAim");
    handCurve = Curve(s, "handCurve");
    torsoCurve = Curve(s, "torsoCurve");
}

void AnimationTest::Init() {
    if (!BindAnimator()) return;
    if (auto* chain = torso.Get()) {
        chain->root = Bone(B::Spine);
        chain->tip = Bone(B::Head);
        Place(chain->target.Get(), Bone(B::Head));
    }
    Bind(hand.Get(), Bone(B::RightUpperArm), Bone(B::RightLowerArm), Bone(B::RightHand));
    if (auto* aim = head.Get()) aim->constrainedObject = Bone(B::Head);
}

void AnimationTest::Setup(engine::Object* partnerObject) {
    follow = false;
    Measure(partnerObject);
    partnerHand = PartnerBone(B::RightHand);
    partnerHead = PartnerBone(B::Head);
    engine::Animator* a = animator.Get();
    if (!a || !partnerObject) return;
    const float own = a->GetTransform().LossyScale().y, theirs = partnerObject->GetTransform().LossyScale().y;
    engine::Transform* target = torso.Get() ? torso.Get()->target.Get() : nullptr;
    // With a scale of 1.0 here and 0.9 for the partner the target is offset by 0.2 and the hand
    // follows; with 1.0 and 1.1 the offset is -0.07 and SetProgress leaves the hand alone.
    if (theirs < own) {
        Offset(target, {0.0f, 0.0f, 0.2f});
        follow = true;
    } else if (theirs > own) {
        Offset(target, {0.0f, 0.0f, -0.07f});
    } else if (engine::Rig* rig = Rig()) {
        rig->SetWeight(0.0f);
    }
}

void AnimationTest::SetProgress(float t) {
    if (follow) {
        Place(hand.Get() ? hand.Get()->target.Get() : nullptr, partnerHand.Get());
        Weight(hand.Get(), handCurve.Evaluate(t));
    }
    Place(head.Get() ? head.Get()->source.Get() : nullptr, partnerHead.Get());
    const float w = torsoCurve.Evaluate(t);
    Weight(head.Get(), w);
    Weight(torso.Get(), w);
}

} // namespace qv
