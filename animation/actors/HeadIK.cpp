/*
 * Solves a neck, head and end joint towards a goal by hanging them for a moment under helper
 * frames, turning the frames and taking the joints back. Initialize looks up the joints, records
 * their start rotations and creates the frames. Each LateUpdate then saves the animated pose, puts
 * the chain in its start rotations, aligns and aims the frames, restores the hierarchy and blends
 * the solved rotations over the saved ones. The order inside Run matters, since each stage reads
 * transforms the stage before has written.
 */
#include "animation/actors/HeadIK.h"

#include "engine/Log.h"
#include "engine/Mathf.h"
#include "engine/Scene.h"
#include "host/platform/CrashHelp.h"
#include "host/helpers/TransformHelp.h"

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// Like LookAt, with an up that may be zero (then world up).
void Face(engine::Transform& t, const engine::Vector3& at, const engine::Vector3& up) {
    const engine::Vector3 forward = at - t.Position();
    // The limit is on the squared length, so points closer than about 0.000001 keep the old
    // rotation; a direction that short gives no usable heading.
    if (forward.SqrMagnitude() < 1e-12f) return;
    t.SetRotation(engine::Quaternion::LookRotation(forward, up.SqrMagnitude() > 1e-12f ? up : engine::Vector3::Up()));
}

} // namespace

void HeadIK::Initialize(engine::Object* opposingCharacter, engine::Object* parentObject, const std::string& targetName) {
    try {
        engine::Transform* below = parentObject ? &parentObject->GetTransform() : nullptr;
        engine::Transform* other = opposingCharacter ? &opposingCharacter->GetTransform() : nullptr;
        neckTarget = TransformHelp::FindChildRecursive(below, "neckPivot");
        neck = TransformHelp::FindChildRecursive(below, "bound_spine_mid_2");
        head = TransformHelp::FindChildRecursive(below, "bound_spine_mid_4");
        end = TransformHelp::FindChildRecursive(below, "bound_head_mid_1");
        actorCharacterHead = TransformHelp::FindChildRecursive(below, "bound_head_mid_2");
        target = TransformHelp::FindChildRecursive(other, targetName);
        lips = TransformHelp::FindChildRecursive(other, "lips");
        engine::Transform *n = neck.Get(), *h = head.Get(), *e = end.Get();
        // Without all three joints no correction frames are made, and the null test at the top of
        // Run then ends each frame early.
        if (!n || !h || !e) return;
        // These world rotations are the reference pose that Run returns to before every solve, so
        // Initialize should be called while the character stands in that pose.
        neckStart = n->Rotation();
        headStart = h->Rotation();
        endStart = e->Rotation();
        if (const engine::Transform* pivot = neckTarget.Get()) neckTargetRelative = pivot->Position() - n->Position();
        engine::Scene& scene = GetScene();
        neckCorrection = &scene.CreateObject("NeckAxisCorrection", &GetTransform())->GetTransform();
        headCorrection = &scene.CreateObject("HeadAxisCorrection", neckCorrection.Get())->GetTransform();
        endCorrection = &scene.CreateObject("EndAxisCorrection", headCorrection.Get())->GetTransform();
    } catch (const std::exception& ex) {
        CrashHelp::Report("HeadIK", ex.what(), ex);
    }
}

void HeadIK::LateUpdate() {
    if (!target.Get() || !neckTarget.Get() || !isEnabled) return;
    try {
        Run();
    } catch (const std::exception& ex) {
        CrashHelp::Report("HeadIK", ex.what(), ex);
    }
}

void HeadIK::Run() {
    engine::Transform *n = neck.Get(), *h = head.Get(), *e = end.Get(), *goal = target.Get(), *pivot = neckTarget.Get();
    engine::Transform *nc = neckCorrection.Get(), *hc = headCorrection.Get(), *ec = endCorrection.Get();
    if (!n || !h || !e || !nc || !hc || !ec) return;
    // An exact zero means not captured yet. The first run stores the goal's offset from the neck,
    // and later runs keep it even though the goal moves.
    if (engine::Vector3::ExactlyEquals(targetRelative, engine::Vector3::Zero())) targetRelative = goal->Position() - n->Position();

    // What the animation left.
    targetPosition = goal->Position();
    elbowTargetPosition = pivot->Position();
    engine::Transform* joints[3] = {n, h, e};
    engine::Transform* parents[3];
    engine::Vector3 scales[3], locals[3];
    engine::Quaternion rotations[3];
    // Saved before anything is moved: the parents, scales and positions are put back after the
    // solve, and the rotations are the blend's starting point.
    for (int i = 0; i < 3; ++i) {
        parents[i] = joints[i]->Parent();
        scales[i] = joints[i]->LocalScale();
        locals[i] = joints[i]->LocalPosition();
        rotations[i] = joints[i]->Rotation();
    }
    const engine::Quaternion endLocal = e->LocalRotation();

    // The chain in its start pose.
    goal->SetPosition(n->Position() + targetRelative);
    // A temporary move to the offset recorded at Initialize; the real position is already held in
    // elbowTargetPosition.
    pivot->SetPosition(n->Position() + neckTargetRelative);
    n->SetRotation(neckStart);
    h->SetRotation(headStart);
    e->SetRotation(endStart);

    // Correction frames along the bones.
    engine::Transform& self = GetTransform();
    self.SetPosition(n->Position());
    Face(self, targetPosition, elbowTargetPosition - self.Position());
    nc->SetPosition(n->Position());
    Face(*nc, h->Position(), n->Up());
    // Parented only after nc lies along the bone, so the joint's own axis offset is kept relative
    // to that frame and turns with it when nc is aimed.
    n->SetParent(nc);
    hc->SetPosition(h->Position());
    Face(*hc, e->Position(), h->Up());
    h->SetParent(hc);
    ec->SetPosition(e->Position());
    e->SetParent(ec);
    // Puts both back where the animation left them. Without this the aiming below would use the
    // start pose offsets instead of the live goal.
    goal->SetPosition(targetPosition);
    pivot->SetPosition(elbowTargetPosition);

    // Aim them.
    Face(*nc, goal->Position(), pivot->Position() - nc->Position());
    Face(*hc, goal->Position(), pivot->Position() - nc->Position());
    ec->SetRotation(goal->Rotation());

    // Back into the limb.
    for (int i = 0; i < 3; ++i) {
        // The parent goes first, because the local scale and position that follow are meant
        // relative to it.
        joints[i]->SetParent(parents[i]);
        joints[i]->SetLocalScale(scales[i]);
        joints[i]->SetLocalPosition(locals[i]);
    }
    transition = engine::Mathf::Clamp01(transition);
    // At transition 0 the animated rotation stays, at 1 the solved one does, and 0.25 goes a
    // quarter of the way.
    for (int i = 0; i < 3; ++i) joints[i]->SetRotation(engine::Quaternion::Slerp(rotations[i], joints[i]->Rotation(), transition));
    // The end joint gets its animated local rotation back, so it follows the chain without a turn
    // of its own.
    e->SetLocalRotation(endLocal);

    // The head faces the partner's lips.
    if (engine::Transform* face = actorCharacterHead.Get(); face && lips.Get()) {
        const engine::Quaternion r0 = face->Rotation();
        Face(*face, lips.Get()->Position(), face->Up());
        // A fixed turn from the look direction to this bone's own axes; it has to come before the
        // blend, which reads the finished rotation.
        face->Rotate(engine::Vector3(0.0f, -90.0f, -97.0f));
        face->SetRotation(engine::Quaternion::Lerp(r0, face->Rotation(), transition));
    }

    if (debuggingEnabled) {
        const float a = (n->Position() - h->Position()).Magnitude();
        const float b = (h->Position() - e->Position()).Magnitude();
        // Kept just under a + b so the three lengths still form a triangle. With a and b both 0.1
        // and a goal 0.5 away, c becomes 0.1999 and adjacent 0.09995.
        const float c = std::min((n->Position() - goal->Position()).Magnitude(), a + b - 0.0001f);
        const float adjacent = c != 0.0f ? (a * a - b * b + c * c) / (2.0f * c) : 0.0f;
        engine::Log::Info("[IK Limb] adjacent: " + std::to_string(adjacent));
    }
}

} // namespace qv
