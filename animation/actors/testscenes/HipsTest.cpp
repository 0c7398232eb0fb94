/*
 * Draws the hips towards a point short of the partner while IK holds both feet. Author shares the
 * constraints and their targets with the CrouchJump, whose Init runs before the foot targets are
 * moved. Init also measures the arm, which Setup needs for the distance. SetProgress gives all
 * three constraints one weight, so the feet are held just as much as the hips are drawn.
 */
#include "animation/actors/testscenes/HipsTest.h"

#include "engine/Log.h"

#include <string>
#include <utility>

namespace qv {

using B = engine::HumanBodyBones;

void HipsTest::Author(const engine::Json& s) {
    hips.jumpConstraint = AddParent("HipsPosition");
    if (auto* p = hips.jumpConstraint.Get()) hips.jumpTarget = p->source;
    hips.leftFootConstraint = AddTwoBoneIK("LeftFootIK");
    hips.rightFootConstraint = AddTwoBoneIK("RightFootIK");
    if (auto* f = hips.leftFootConstraint.Get()) hips.leftFootTarget = f->target;
    if (auto* f = hips.rightFootConstraint.Get()) hips.rightFootTarget = f->target;
    hips.leftFootOffset = hips.rightFootOffset = engine::Vector3::Zero();
    hipsCurve = Curve(s, "hipsCurve");
}

void HipsTest::Init() {
    engine::Animator* a = BindAnimator();
    if (!a) return;
    hips.Init(*a);
    // Planted on the ground where the feet are: under the actor, not under the hips that move.
    for (auto [target, foot] : {std::pair{hips.leftFootTarget.Get(), B::LeftFoot}, std::pair{hips.rightFootTarget.Get(), B::RightFoot}}) {
        if (!target) continue;
        target->SetParent(&a->GetTransform());
        Place(target, Bone(foot));
    }

    armLength = 0.0f;
    const engine::Transform* upper = Bone(B::RightUpperArm);
    // Sums the local offsets from the hand up to the upper arm, leaving out the upper arm's own,
    // which leads to the shoulder. Offsets of 0.27 and 0.28 at a scale of 1.1 give 0.55 * 1.1 =
    // 0.605. A missing bone leaves 0.
    for (const engine::Transform* t = Bone(B::RightHand); t && upper && t != upper; t = t->Parent()) armLength += t->LocalPosition().Magnitude();
    armLength *= a->GetTransform().LossyScale().y;
    engine::Log::Info("arm length: " + std::to_string(armLength));
}

void HipsTest::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    engine::Transform* target = hips.jumpTarget.Get();
    engine::Animator* a = animator.Get();
    const engine::Transform* ownHips = Bone(B::Hips);
    if (!target || !a || !partnerObject || !ownHips) return;
    // Back from the partner along the actor's facing; the hips keep their height.
    engine::Vector3 at = partnerObject->GetTransform().Position() - a->GetTransform().Forward() * (armLength + 0.05f);
    // With an arm of 0.605 the point lies 0.655 back from the partner; its height came from there
    // too and is replaced here.
    at.y = ownHips->Position().y;
    target->SetPosition(at);
}

void HipsTest::SetProgress(float t) {
    const float w = hipsCurve.Evaluate(t);
    Weight(hips.jumpConstraint.Get(), w);
    Weight(hips.leftFootConstraint.Get(), w);
    Weight(hips.rightFootConstraint.Get(), w);
}

} // namespace qv
