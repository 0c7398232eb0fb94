/*
 * Feeds a bend controller its progress from a curve, once Setup has given it the bend value.
 */
#include "animation/actors/testscenes/ForceChokeInteractionTEST.h"

#include "animation/actors/BendController.h"

namespace qv {

void ForceChokeInteractionTEST::Author(const engine::Json& s) {
    bend = AddBend(s);
    bendCurve = Curve(s, "bendCurve");
}

void ForceChokeInteractionTEST::Init() {
    if (!BindAnimator()) return;
    if (auto* b = bend.Get()) b->Init();
}

void ForceChokeInteractionTEST::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    if (auto* b = bend.Get()) b->SetBendValue(v);
}

void ForceChokeInteractionTEST::SetProgress(float t) {
    // The bend gets the curve's value, not t, so the curve may hold or reverse it.
    if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
}

} // namespace qv
