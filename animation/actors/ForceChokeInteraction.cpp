/*
 * Drives one bend along an authored curve, with Setup deciding for the given partner whether
 * SetProgress applies it at all.
 */
#include "animation/actors/ForceChokeInteraction.h"

namespace qv {

void ForceChokeInteraction::Author(const engine::Json& s) {
    bend = AddBend(s);
    bendCurve = Curve(s, "bendCurve");
}

void ForceChokeInteraction::Init() {
    if (!BindAnimator()) return;
    if (auto* b = bend.Get()) b->Init();
}

void ForceChokeInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    Measure(other);
    if (auto* b = bend.Get()) b->SetBendValue(v);
    // Both limits are strict: h 1.5 with d 0.1 turns the bend off, while d 0.2 leaves it on.
    if (h > 1.49f && d < 0.2f) shouldBend = false;
    if (auto* b = bend.Get()) b->Setup(0.0f, 0.05f);
}

void ForceChokeInteraction::SetProgress(float t) {
    if (shouldBend)
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
}

void ForceChokeInteraction::CleanUp() {}

} // namespace qv
