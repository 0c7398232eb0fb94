/*
 * Slides and leans the actor to meet a partner of another height, with the arms joining in when it
 * is the taller. Setup measures the pair and settles the two flags that SetProgress obeys.
 */
#include "animation/actors/CaressTargetInteraction.h"

namespace qv {

void CaressTargetInteraction::Author(const engine::Json& s) {
    bend = AddBend(s);
    slide = AddSlide(s);
    rightArm = AddArm("rightArm", s);
    leftArm = AddArm("leftArm", s);
    bendCurve = Curve(s, "bendCurve");
}

void CaressTargetInteraction::Init() {
    if (!BindAnimator()) return;
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
    if (auto* arm = rightArm.Get()) arm->Init();
    if (auto* arm = leftArm.Get()) arm->Init();
}

void CaressTargetInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    Measure(other);
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        // Raises the stored head height by 0.05 for an actor above 1.5 and leaves the bend limit
        // as it is.
        b->Setup(0.0f, 0.05f);
    }
    shouldBendArm = v > 0.0f;
    if (d < 0.2f) shouldBend = false;
    if (auto* sl = slide.Get()) sl->Setup(other);
}

void CaressTargetInteraction::SetProgress(float t) {
    // A pair of nearly equal height is not slid either, as the return comes before the slide.
    if (!shouldBend) return;
    if (auto* sl = slide.Get()) sl->SetProgress(t);
    if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
    if (shouldBendArm) {
        if (auto* arm = rightArm.Get()) arm->SetProgress(t);
        if (auto* arm = leftArm.Get()) arm->SetProgress(t);
    }
}

void CaressTargetInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
