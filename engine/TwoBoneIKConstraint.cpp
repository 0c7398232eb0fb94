/*
 * Solves the limb in closed form from world positions: the law of cosines places the mid joint,
 * root is turned to bring mid there, then mid is turned to bring the tip to the goal. Starting
 * rotations are saved first, because the weight blends from them at the end.
 */
#include "engine/TwoBoneIKConstraint.h"

#include "engine/Mathf.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A unit vector perpendicular to d, from the preferred direction when it is not along d.
Vector3 Perpendicular(const Vector3& d, const Vector3& preferred, const Vector3& fallback) {
    // d must have unit length, or the subtraction leaves a part along d. The cutoff equals a
    // length of 1e-5, below which Normalized() would return zero.
    for (const Vector3& v : {preferred, fallback, Vector3::Up(), Vector3::Forward()}) {
        const Vector3 p = v - d * Vector3::Dot(v, d);
        if (p.SqrMagnitude() > 1e-10f) return p.Normalized();
    }
    return Vector3::Right();
}

} // namespace

void TwoBoneIKConstraint::Solve() {
    Transform *a = root.Get(), *b = mid.Get(), *c = tip.Get(), *goal = target.Get();
    const float w = Mathf::Clamp01(Weight());
    if (!a || !b || !c || !goal || w <= 0.0f) return;
    const Quaternion rootLocal = a->LocalRotation(), midLocal = b->LocalRotation(), tipWorld = c->Rotation();

    const Vector3 pa = a->Position(), pb = b->Position(), pc = c->Position();
    const float upper = (pb - pa).Magnitude(), lower = (pc - pb).Magnitude();
    if (upper < 1e-6f || lower < 1e-6f) return;
    const Vector3 wanted = Vector3::Lerp(pc, goal->Position(), targetPositionWeight);
    Vector3 toWanted = wanted - pa;
    float reach = toWanted.Magnitude();
    const Vector3 d = reach > 1e-6f ? toWanted / reach : (pc - pa).Normalized();
    // Keeps the triangle from going flat: bones of 3 and 2 reach from 1.0001 to 4.9999.
    reach = std::clamp(reach, std::fabs(upper - lower) + 1e-4f, upper + lower - 1e-4f);

    // The bend direction: the hint's, blended from the limb's own.
    const Vector3 ownBend = Perpendicular(d, pb - pa, Vector3::Cross(pc - pb, pb - pa));
    Vector3 bend = ownBend;
    if (const Transform* h = hint.Get(); h && hintWeight > 0.0f) {
        const Vector3 hinted = Perpendicular(d, h->Position() - pa, ownBend);
        // Mixing unit vectors shortens them and opposite ones can cancel, so the mix is made
        // perpendicular and unit again, with ownBend to fall back on.
        bend = Perpendicular(d, Vector3::Lerp(ownBend, hinted, hintWeight), ownBend);
    }
    // With upper 3, lower 4 and reach 5 the cosine is 18 / 30 = 0.6 and the sine 0.8, so mid lands
    // 1.8 along d and 2.4 along bend.
    const float cosRoot = std::clamp((upper * upper + reach * reach - lower * lower) / (2.0f * upper * reach), -1.0f, 1.0f);
    const float sinRoot = std::sqrt(std::max(0.0f, 1.0f - cosRoot * cosRoot));
    const Vector3 midAt = pa + d * (upper * cosRoot) + bend * (upper * sinRoot);
    const Vector3 tipAt = pa + d * reach;

    a->SetRotation(Quaternion::FromToRotation(pb - pa, midAt - pa) * a->Rotation());
    // Read again because turning root has moved both joints.
    const Vector3 midNow = b->Position(), tipNow = c->Position();
    b->SetRotation(Quaternion::FromToRotation(tipNow - midNow, tipAt - midNow) * b->Rotation());

    // Blended in the bones' own spaces, so a small weight stays near the animated pose.
    if (w < 1.0f) {
        a->SetLocalRotation(Quaternion::Slerp(rootLocal, a->LocalRotation(), w));
        b->SetLocalRotation(Quaternion::Slerp(midLocal, b->LocalRotation(), w));
    }
    const float turn = w * Mathf::Clamp01(targetRotationWeight);
    // Blends from the tip's world rotation before the solve; with a zero turn the tip keeps its
    // local rotation instead.
    if (turn > 0.0f) c->SetRotation(Quaternion::Slerp(tipWorld, goal->Rotation(), turn));
}

void TwoBoneIKConstraint::CollectDriven(std::vector<Transform*>& out) const {
    for (Transform* t : {root.Get(), mid.Get(), tip.Get()}) {
        if (t) out.push_back(t);
    }
}

} // namespace engine
