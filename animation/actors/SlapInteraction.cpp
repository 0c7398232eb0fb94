/*
 * Brings one hand to the partner's "mouth" joint, with an optional bend, left-arm motion and jump
 * around it. Setup measures the partner, lets the jump helper decide which of these run, and
 * copies the answer into this class's flags. SetProgress reads only those flags, so Setup has to
 * come first for each partner.
 */
#include "animation/actors/SlapInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void SlapInteraction::Author(const engine::Json& s) {
    hand = AddTwoBoneIK("RightHandIK");
    bend = AddBend(s);
    jump.jumpConstraint = AddParent("HipsJump");
    if (auto* p = jump.jumpConstraint.Get()) jump.jumpTarget = p->source;
    jump.leftFootConstraint = AddTwoBoneIK("LeftFootIK");
    jump.rightFootConstraint = AddTwoBoneIK("RightFootIK");
    if (auto* f = jump.leftFootConstraint.Get()) jump.leftFootTarget = f->target;
    if (auto* f = jump.rightFootConstraint.Get()) jump.rightFootTarget = f->target;
    jump.jumpWeightCurve = Curve(s, "jumpWeightCurve");
    jump.jumpPosCurve = Curve(s, "jumpPosCurve");
    slideController = AddSlide(s);
    leftArm = AddArm("leftArm", s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
    // Init looks the three joints up by these names, so they have to be read before it runs.
    RootName = Text(s, "RootName", RootName);
    MidName = Text(s, "MidName", MidName);
    TipName = Text(s, "TipName", TipName);
    handSlapRotation = Vec(s, "handSlapRotation", handSlapRotation);
}

void SlapInteraction::Init() {
    engine::Animator* a = BindAnimator();
    if (!a) return;
    Bind(hand.Get(), Named(RootName), Named(MidName), Named(TipName));
    if (auto* b = bend.Get()) b->Init();
    jump.Init(*a);
    if (auto* sl = slideController.Get()) sl->Init();
    if (auto* arm = leftArm.Get()) arm->Init();
}

void SlapInteraction::Setup(engine::Object* other) {
    Measure(other);
    aim = PartnerNamed("mouth");
    if (auto* ik = hand.Get())
        if (engine::Transform* target = ik->target.Get()) target->SetLocalEulerAngles(handSlapRotation);
    if (auto* b = bend.Get()) b->SetBendValue(v);
    shouldBendArm = v > 0.0f;
    // Decide works from the measured values and the aim, so both are obtained above. Its flags are
    // copied only afterwards; with the animator gone, the copies take whatever the jump already
    // held.
    if (engine::Animator* a = animator.Get()) jump.Decide(*a, v, h, aim.Get());
    shouldBend = jump.shouldBend;
    shouldJump = jump.shouldJump;
    if (auto* sl = slideController.Get()) sl->Setup(other);
}

void SlapInteraction::SetProgress(float t) {
    Place(hand.Get() ? hand.Get()->target.Get() : nullptr, aim.Get());
    if (shouldBend) {
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
        // The left arm moves only as part of a bend: with shouldBend false, shouldBendArm has no
        // effect.
        if (shouldBendArm)
            if (auto* arm = leftArm.Get()) arm->SetProgress(t);
    }
    if (shouldJump) jump.SetProgress(t);
    if (auto* ik = hand.Get()) {
        const float w = handCurve.Evaluate(t);
        ik->SetWeight(w);
        // The target's rotation, set once in Setup, gets the same weight as the constraint, so
        // both follow handCurve together.
        ik->targetRotationWeight = w;
    }
    if (auto* sl = slideController.Get()) sl->SetProgress(t);
}

void SlapInteraction::CleanUp() {
    // With the flag cleared, a later SetProgress skips the bend and the left arm until Setup
    // decides again.
    shouldBend = false;
    Weight(hand.Get(), 0.0f);
    if (auto* sl = slideController.Get()) sl->CleanUp();
}

} // namespace qv
