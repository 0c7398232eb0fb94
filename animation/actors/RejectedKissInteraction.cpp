/*
 * Plays a bend along a curve over normalized time. Setup measures the partner and sets the switch
 * that SetProgress tests.
 */
#include "animation/actors/RejectedKissInteraction.h"

namespace qv {

void RejectedKissInteraction::Author(const engine::Json& s) {
    bend = AddBend(s);
    bendCurve = Curve(s, "bendCurve");
}

void RejectedKissInteraction::Init() {
    if (!BindAnimator()) return;
    if (auto* b = bend.Get()) b->Init();
}

void RejectedKissInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    Measure(other);
    bendValue = v;
    if (auto* b = bend.Get()) b->SetBendValue(v);
    // A d of 0.1 turns the bend off for this run, and SetProgress then does nothing.
    if (d < 0.2f) shouldBend = false;
    if (auto* b = bend.Get()) b->Setup(0.0f, 0.1f);
}

void RejectedKissInteraction::SetProgress(float t) {
    if (shouldBend)
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
}

void RejectedKissInteraction::CleanUp() {}

} // namespace qv
