/*
 * Shapes one side of a handshake from a normalised time. Author creates the constraints and
 * helpers, Init ties them to the animator's bones, Setup looks up the partner's bones and decides
 * which parts take part, and SetProgress poses the targets and writes the weights. Setup has to
 * run for a partner before SetProgress, which reads the flags and references it leaves.
 */
#include "animation/actors/HandshakeInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void HandshakeInteraction::Author(const engine::Json& s) {
    hand = AddTwoBoneIK("RightHandIK", true);
    head = AddAim("HeadAim");
    bend = AddBend(s);
    if (withSlide_) slide = AddSlide(s);
    leftArm = AddArm("leftArm", s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
}

void HandshakeInteraction::Init() {
    if (!BindAnimator()) return;
    Bind(hand.Get(), Bone(B::RightUpperArm), Bone(B::RightLowerArm), Bone(B::RightHand));
    if (auto* aim = head.Get()) {
        aim->constrainedObject = Bone(B::Head);
        aim->SetWeight(0.0f);
    }
    elbow = Bone(B::RightLowerArm);
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
    if (auto* arm = leftArm.Get()) arm->Init();
}

void HandshakeInteraction::Setup(engine::Object* other) {
    // Reset first, because the tests below only clear these three and a previous partner's result
    // would otherwise stay.
    shouldTargetHand = shouldBend = shouldSlide = true;
    isTaller = false;
    Measure(other);
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        b->Setup(0.0f, 0.1f);
    }
    // With d 0.15, h 0.8 drops the bend but keeps the slide, while h 1.2 drops both; d 0.05 also
    // keeps the hand weight from being written.
    if (d < 0.2f) {
        shouldBend = false;
        if (h < 1.0f) {
            if (auto* sl = slide.Get()) sl->SetReachPadding(0.3f);
        } else {
            shouldSlide = false;
        }
        if (d < 0.1f) shouldTargetHand = false;
    }
    if (H < h) isTaller = true;
    if (auto* sl = slide.Get()) sl->Setup(other);
    partnerHead = PartnerBone(B::Head);
    partnerHand = PartnerBone(B::RightMiddleIntermediate);
}

void HandshakeInteraction::SetProgress(float t) {
    if (shouldSlide)
        if (auto* sl = slide.Get()) sl->SetProgress(t);
    if (auto* ik = hand.Get()) {
        engine::Transform* target = ik->target.Get();
        Place(target, partnerHand.Get());
        Offset(target, {0.05f, 0.0f, 0.0f});
        // Comes after Place, so that the own forearm's rotation is the one that stands.
        if (target && elbow.Get()) target->SetRotation(elbow.Get()->Rotation());
        if (engine::Transform* hint = ik->hint.Get(); hint && elbow.Get()) {
            hint->SetPosition(elbow.Get()->Position());
            hint->SetRotation(elbow.Get()->Rotation());
            Offset(hint, {0.0f, -0.1f, -0.2f});
        }
    }
    Place(head.Get() ? head.Get()->source.Get() : nullptr, partnerHead.Get());
    const float b = bendCurve.Evaluate(t);
    if (shouldBend) {
        if (auto* bc = bend.Get()) bc->SetProgress(b);
        if (auto* arm = leftArm.Get()) arm->SetProgress(t);
    }
    Weight(head.Get(), b);
    if (shouldTargetHand && isTaller) Weight(hand.Get(), handCurve.Evaluate(t));
}

void HandshakeInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
