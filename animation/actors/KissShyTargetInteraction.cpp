/*
 * Bends the body and aims the head at the partner's mouth as normalized time advances. Author
 * creates the parts and curves, Init ties them to the skeleton, and Setup measures the partner and
 * decides whether to bend. SetProgress then reads what Setup stored.
 */
#include "animation/actors/KissShyTargetInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void KissShyTargetInteraction::Author(const engine::Json& s) {
    head = AddAim("HeadAim");
    bend = AddBend(s);
    bendCurve = Curve(s, "bendCurve");
    headCurve = Curve(s, "headCurve");
}

void KissShyTargetInteraction::Init() {
    if (!BindAnimator()) return;
    if (auto* aim = head.Get()) {
        aim->constrainedObject = Bone(B::Head);
        aim->SetWeight(0.0f);
    }
    if (auto* b = bend.Get()) b->Init();
}

void KissShyTargetInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    Measure(other);
    mouth = PartnerNamed("mouth");
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        b->Setup(0.0f, 0.1f);
    }
    // Clears the flag raised above: d = 0.15 leaves the bend out, and the head aim still plays.
    if (d < 0.2f) shouldBend = false;
}

void KissShyTargetInteraction::SetProgress(float t) {
    Place(head.Get() ? head.Get()->source.Get() : nullptr, mouth.Get());
    Weight(head.Get(), headCurve.Evaluate(t));
    if (shouldBend)
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
}

void KissShyTargetInteraction::CleanUp() {}

} // namespace qv
