/*
 * Bends a chain of transforms so that its tip reaches a target, keeping the bone lengths. Solve
 * works on a copy of the joint positions first, then turns the real joints from the root down to
 * match, and finally blends by weight.
 */
#include "engine/ChainIKConstraint.h"

#include "engine/Mathf.h"

#include <algorithm>

namespace engine {

// Climbs from the tip and reverses, giving root first. Empty when either end is null or the root
// is not an ancestor of the tip.
std::vector<Transform*> ChainIKConstraint::Chain() const {
    std::vector<Transform*> chain;
    Transform* top = root.Get();
    if (!top) return chain;
    for (Transform* t = tip.Get(); t; t = t->Parent()) {
        chain.push_back(t);
        if (t == top) {
            std::reverse(chain.begin(), chain.end());
            return chain;
        }
    }
    return {};
}

void ChainIKConstraint::Solve() {
    const float w = Mathf::Clamp01(Weight());
    Transform* goal = target.Get();
    const std::vector<Transform*> chain = Chain();
    if (!goal || chain.size() < 2 || w <= 0.0f) return;
    const std::size_t n = chain.size();
    std::vector<Vector3> p(n);
    std::vector<float> length(n, 0.0f);
    std::vector<Quaternion> local(n);
    float total = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = chain[i]->Position();
        local[i] = chain[i]->LocalRotation();
        // length[i] is the bone from joint i - 1 to joint i; length[0] stays 0.
        if (i > 0) total += length[i] = (p[i] - p[i - 1]).Magnitude();
    }
    const Quaternion tipWorld = chain.back()->Rotation();
    const Vector3 base = p[0], wanted = goal->Position();
    // Out of reach: the chain is laid straight towards the target. Two bones of length 1 with a
    // target 3 away end at distance 2.
    if ((wanted - base).Magnitude() >= total) {
        const Vector3 d = (wanted - base).Normalized();
        for (std::size_t i = 1; i < n; ++i) p[i] = p[i - 1] + d * length[i];
    } else {
        // A straight chain has no side to fold to: lean its inner joints a little towards the
        // target's side first, so it folds that way rather than backwards.
        const Vector3 axis = (p[n - 1] - base).Normalized();
        Vector3 side = (wanted - base) - axis * Vector3::Dot(wanted - base, axis);
        bool straight = true;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const Vector3 off = (p[i] - base) - axis * Vector3::Dot(p[i] - base, axis);
            if (off.Magnitude() > total * 0.01f) straight = false;
        }
        if (straight && side.SqrMagnitude() > 1e-12f) {
            side = side.Normalized();
            for (std::size_t i = 1; i + 1 < n; ++i) p[i] += side * (total * 0.05f);
        }
        // Each round places the tip on the target and works back to the root, then pins the root
        // and works forward, restoring the bone lengths each way.
        for (int it = 0; it < std::max(1, maxIterations); ++it) {
            p[n - 1] = wanted;
            for (std::size_t i = n - 1; i > 0; --i) {
                const Vector3 dir = (p[i - 1] - p[i]).Normalized();
                p[i - 1] = p[i] + dir * length[i];
            }
            p[0] = base;
            for (std::size_t i = 1; i < n; ++i) {
                const Vector3 dir = (p[i] - p[i - 1]).Normalized();
                p[i] = p[i - 1] + dir * length[i];
            }
            if ((p[n - 1] - wanted).Magnitude() <= tolerance) break;
        }
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Positions are read again because turning an earlier joint has already moved the later
        // ones.
        const Vector3 at = chain[i]->Position();
        const Vector3 from = chain[i + 1]->Position() - at, to = p[i + 1] - at;
        if (from.SqrMagnitude() < 1e-12f || to.SqrMagnitude() < 1e-12f) continue;
        chain[i]->SetRotation(Quaternion::FromToRotation(from, to) * chain[i]->Rotation());
    }
    if (w < 1.0f) {
        for (std::size_t i = 0; i + 1 < n; ++i) chain[i]->SetLocalRotation(Quaternion::Slerp(local[i], chain[i]->LocalRotation(), w));
    }
    const float turn = w * Mathf::Clamp01(tipRotationWeight);
    // Turning the joints above also turned the tip, so its former world rotation is put back, or
    // blended towards the target's.
    chain.back()->SetRotation(turn > 0.0f ? Quaternion::Slerp(tipWorld, goal->Rotation(), turn) : tipWorld);
}

void ChainIKConstraint::CollectDriven(std::vector<Transform*>& out) const {
    for (Transform* t : Chain()) out.push_back(t);
}

} // namespace engine
