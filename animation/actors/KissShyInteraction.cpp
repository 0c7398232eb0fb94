/*
 * Aims the head at the partner's mouth and, depending on the measurements, adds a slide, a bend or
 * a jump. Author creates the constraints and reads the tuning values, and Init binds them to the
 * animator. Setup settles which motions take part, and SetProgress plays only those, with the head
 * aim always included.
 */
#include "animation/actors/KissShyInteraction.h"

#include <algorithm>

namespace qv {

using B = engine::HumanBodyBones;

void KissShyInteraction::Author(const engine::Json& s) {
    jump.jumpConstraint = AddParent("HipsJump");
    // The jump moves the constraints' own source and target objects, so they are taken over only
    // where the constraint exists.
    if (auto* p = jump.jumpConstraint.Get()) jump.jumpTarget = p->source;
    jump.leftFootConstraint = AddTwoBoneIK("LeftFootIK");
    jump.rightFootConstraint = AddTwoBoneIK("RightFootIK");
    if (auto* f = jump.leftFootConstraint.Get()) jump.leftFootTarget = f->target;
    if (auto* f = jump.rightFootConstraint.Get()) jump.rightFootTarget = f->target;
    jump.jumpThreshold = Number(s, "jumpThreshold", jump.jumpThreshold);
    jump.bendThreshold = Number(s, "bendThreshold", jump.bendThreshold);
    jump.crouchMultiplier = Number(s, "crouchMultiplier", jump.crouchMultiplier);
    jump.leftFootOffset = Vec(s, "leftFootOffset", jump.leftFootOffset);
    jump.rightFootOffset = Vec(s, "rightFootOffset", jump.rightFootOffset);
    jump.leftRotOffset = Vec(s, "leftRotOffset", jump.leftRotOffset);
    jump.rightRotOffset = Vec(s, "rightRotOffset", jump.rightRotOffset);
    jump.jumpWeightCurve = Curve(s, "jumpWeightCurve");
    jump.jumpPosCurve = Curve(s, "jumpPosCurve");
    head = AddAim("HeadAim");
    bend = AddBend(s);
    slide = AddSlide(s);
    bendCurve = Curve(s, "bendCurve");
    headCurve = Curve(s, "headCurve");
    slideMultipler = Curve(s, "slideMultipler");
}

void KissShyInteraction::Init() {
    engine::Animator* a = BindAnimator();
    // Without an animator nothing is prepared, as the jump part takes it by reference.
    if (!a) return;
    jump.Init(*a);
    if (auto* aim = head.Get()) {
        aim->constrainedObject = Bone(B::Head);
        aim->SetWeight(0.0f);
    }
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
}

void KissShyInteraction::Setup(engine::Object* other) {
    shouldSlide = true;
    shouldBend = shouldJump = false;
    Measure(other);
    mouth = PartnerNamed("mouth");
    if (auto* sl = slide.Get()) {
        // Clamped only for the slide: h of 0.7 is passed as 1 and 2.4 as 2, while the tests below
        // use h unclamped.
        sl->SetMyHeight(std::clamp(h, 1.0f, 2.0f));
        // The extra padding is read from the curve at h, not at the progress, and must be in place
        // before the slide's Setup.
        if (h < 1.0f && d > 0.5f) sl->SetReachPadding(sl->ReachPadding() + slideMultipler.Evaluate(h));
        sl->Setup(other);
    }
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        // With d at 0.8 the first argument is 0.12; at 0.6 or less it is 0.
        b->Setup(d > 0.6f ? d * 0.15f : 0.0f, 0.1f);
    }
    if (engine::Animator* a = animator.Get()) jump.Decide(*a, v, h, mouth.Get());
    // The jump part has the last word on bending and jumping, so Decide must run before these
    // copies.
    shouldBend = jump.shouldBend;
    shouldJump = jump.shouldJump;
    // Turns off only the playing of the slide, whose Setup has already run: d of 0.1 with h of 0.9
    // stays in place.
    if (d < 0.2f && h < 1.0f) shouldSlide = false;
}

void KissShyInteraction::SetProgress(float t) {
    if (shouldSlide)
        if (auto* sl = slide.Get()) sl->SetProgress(t);
    Place(head.Get() ? head.Get()->source.Get() : nullptr, mouth.Get());
    // Head and bend follow separate curves, so they can rise and fall at different times.
    Weight(head.Get(), headCurve.Evaluate(t));
    if (shouldBend)
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
    if (shouldJump) jump.SetProgress(t);
}

void KissShyInteraction::CleanUp() {
    shouldBend = false;
    // Cleaned up even when shouldSlide is false, since Setup prepared the slide regardless.
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
