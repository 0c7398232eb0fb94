/*
 * Aims the head at the partner's mouth, bends the body and moves both arms with the animation.
 * Setup looks the mouth up once and passes on the bend value before it sets up the arms.
 * SetProgress follows the mouth and gives the head the same curve value as the bend.
 */
#include "animation/actors/testscenes/KissInteractionTest.h"

#include "animation/actors/ArmController.h"
#include "animation/actors/BendController.h"

namespace qv {

void KissInteractionTest::Author(const engine::Json& s) {
    head = AddAim("HeadAim");
    bend = AddBend(s);
    rightArm = AddArm("rightArm", s);
    leftArm = AddArm("leftArm", s);
    bendCurve = Curve(s, "bendCurve");
}

void KissInteractionTest::Init() {
    if (!BindAnimator()) return;
    if (auto* aim = head.Get()) aim->constrainedObject = Bone(engine::HumanBodyBones::Head);
    if (auto* b = bend.Get()) b->Init();
    for (ArmController* arm : {rightArm.Get(), leftArm.Get()}) {
        if (arm) arm->Init();
    }
}

void KissInteractionTest::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    if (auto* b = bend.Get()) b->SetBendValue(v);
    mouth = PartnerNamed("mouth");
    for (ArmController* arm : {rightArm.Get(), leftArm.Get()}) {
        if (arm) arm->Setup();
    }
}

void KissInteractionTest::SetProgress(float t) {
    Place(head.Get() ? head.Get()->source.Get() : nullptr, mouth.Get());
    const float b = bendCurve.Evaluate(t);
    if (auto* bc = bend.Get()) bc->SetProgress(b);
    Weight(head.Get(), b);
    for (ArmController* arm : {rightArm.Get(), leftArm.Get()}) {
        // The arms get the animation time itself, not the bend curve's value.
        if (arm) arm->SetProgress(t);
    }
}

} // namespace qv
