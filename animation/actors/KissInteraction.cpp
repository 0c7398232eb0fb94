/*
 * Aims the head at the partner's mouth, supported by a bend, a slide and two arms. Author creates
 * the parts and Init prepares them. Setup then decides for each partner whether to bend and slide,
 * and SetProgress applies those decisions at each step.
 */
#include "animation/actors/KissInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void KissInteraction::Author(const engine::Json& s) {
    head = AddAim("HeadAim");
    bend = AddBend(s);
    slide = AddSlide(s);
    rightArm = AddArm("rightArm", s);
    leftArm = AddArm("leftArm", s);
    bendCurve = Curve(s, "bendCurve");
}

void KissInteraction::Init() {
    if (!BindAnimator()) return;
    // Parts may be null, so each is tested before use here and below.
    if (auto* aim = head.Get()) {
        aim->constrainedObject = Bone(B::Head);
        aim->SetWeight(0.0f);
    }
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
    if (auto* arm = rightArm.Get()) arm->Init();
    if (auto* arm = leftArm.Get()) arm->Init();
}

void KissInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    shouldSlide = false;
    Measure(other);
    if (auto* sl = slide.Get()) sl->Setup(other);
    mouth = PartnerNamed("mouth");
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        // With d at 0.8 the first argument is 0.08; at 0.6 or less it is 0.
        b->Setup(d > 0.6f ? d * 0.1f : 0.0f, 0.05f);
    }
    // For h above 1, d of 0.1 disables the bend and d of 0.3 adds the slide. At exactly 0.2
    // neither line applies.
    if (h > 1.0f && d < 0.2f) shouldBend = false;
    if (d > 0.2f && h > 1.0f) shouldSlide = true;
}

void KissInteraction::SetProgress(float t) {
    if (shouldSlide)
        if (auto* sl = slide.Get()) sl->SetProgress(t);
    const float b = bendCurve.Evaluate(t);
    Place(head.Get() ? head.Get()->source.Get() : nullptr, mouth.Get());
    // The curve value drives both the aim's weight and the bend, while the arms and the slide get
    // the raw progress.
    Weight(head.Get(), b);
    if (shouldBend)
        if (auto* bc = bend.Get()) bc->SetProgress(b);
    if (auto* arm = rightArm.Get()) arm->SetProgress(t);
    if (auto* arm = leftArm.Get()) arm->SetProgress(t);
}

void KissInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
    if (auto* b = bend.Get()) b->CleanUp();
}

} // namespace qv
