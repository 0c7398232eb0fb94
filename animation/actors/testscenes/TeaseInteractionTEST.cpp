/*
 * Hands the work to two parts, a bend and a slide, either of which may be absent. Init and Setup
 * prepare them, SetProgress drives both, and CleanUp is passed on to the slide alone.
 */
#include "animation/actors/testscenes/TeaseInteractionTEST.h"

#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

void TeaseInteractionTEST::Author(const engine::Json& s) {
    bend = AddBend(s);
    slide = AddSlide(s);
    bendCurve = Curve(s, "bendCurve");
}

void TeaseInteractionTEST::Init() {
    if (!BindAnimator()) return;
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
}

void TeaseInteractionTEST::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    if (auto* sl = slide.Get()) sl->Setup(partnerObject);
    if (auto* b = bend.Get()) b->SetBendValue(v);
}

void TeaseInteractionTEST::SetProgress(float t) {
    // The slide gets the time itself, the bend its curve's value at that time.
    if (auto* sl = slide.Get()) sl->SetProgress(t);
    if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
}

void TeaseInteractionTEST::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
