/*
 * Bends the upper body along a curve and nothing else; Setup decides for each pair whether it
 * bends, and SetProgress then writes the curve's value or zero.
 */
#include "animation/actors/testscenes/RejectedKissTEST.h"

#include "animation/actors/BendController.h"

namespace qv {

void RejectedKissTEST::Author(const engine::Json& s) {
    bend = AddBend(s);
    bendCurve = Curve(s, "bendCurve");
}

void RejectedKissTEST::Init() {
    if (!BindAnimator()) return;
    if (auto* b = bend.Get()) b->Init();
    HangBendTarget(bend.Get());
}

void RejectedKissTEST::Setup(engine::Object* partnerObject) {
    // Reset first, so that a refusal for an earlier pair does not last.
    shouldBend = true;
    Measure(partnerObject);
    PlaceBendTarget(bend.Get(), Bone(engine::HumanBodyBones::Head));
    if (d < 0.2f) shouldBend = false;
}

void RejectedKissTEST::SetProgress(float t) { ChainWeight(bend.Get(), shouldBend ? bendCurve.Evaluate(t) : 0.0f); }

} // namespace qv
