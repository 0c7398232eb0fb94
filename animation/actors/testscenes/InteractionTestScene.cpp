/*
 * Runs a test scene component through its life: Awake builds and binds the rig, Start hands the
 * partner to Setup, and LateUpdate calls SetProgress with the looped animation time. Subclasses
 * supply those three steps and share the bend target helpers. RebuildRig and GetAnimTime are
 * static, so a component outside this class can use them too.
 */
#include "animation/actors/testscenes/InteractionTestScene.h"

#include "animation/AnimationUtilities.h"
#include "animation/actors/BendController.h"

#include "engine/Animator.h"
#include "engine/Scene.h"

#include <cmath>

namespace qv {

void InteractionTestScene::Awake() {
    ApplyOverride();
    ApplyTemplate(settings);
    Init();
    // Comes last, so the builder is built from constraints that Init has already bound.
    RebuildRig(*this, BuiltRig());
}

void InteractionTestScene::Start() { Setup(other.Get()); }

void InteractionTestScene::LateUpdate() { SetProgress(AnimTime()); }

void InteractionTestScene::ApplyOverride() {
    auto* a = GetObject().GetComponentInParent<engine::Animator>();
    if (!a) return;
    // On the actor's side TargetOnly yields null, and a null choice leaves the animator's
    // controller as it was.
    const auto& chosen = isActor ? (overrides == Overrides::BySide ? actorOverride : nullptr) : targetOverride;
    if (chosen) a->SetController(chosen);
}

float InteractionTestScene::GetAnimTime(const engine::Animator* animator) {
    if (!animator) return 0.0f;
    const float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    // 2.75 gives 0.75, and so does -0.25. Exactly 1 gives 0, so the end of a clip reads as its
    // start. NaN and infinity give 0.
    return std::isfinite(t) ? t - std::floor(t) : 0.0f;
}

float InteractionTestScene::CalcHumanoidHeight(const engine::Animator* animator) {
    return AnimationUtilities::GetHeightEstimate(animator);
}

engine::RigBuilder* InteractionTestScene::RebuildRig(engine::Component& from, engine::Rig* rig) {
    auto* builder = from.GetComponentInParent<engine::RigBuilder>();
    if (!builder) {
        auto* a = from.GetComponentInParent<engine::Animator>();
        if (!a) return nullptr;
        builder = a->GetObject().AddComponent<engine::RigBuilder>();
    }
    if (rig) {
        bool listed = false;
        // A rig already listed is not added twice, so a repeated call only builds again.
        for (const engine::RigLayer& layer : builder->Layers()) listed = listed || layer.rig.Get() == rig;
        if (!listed) builder->Layers().push_back({rig, true});
    }
    builder->Build();
    return builder;
}

void InteractionTestScene::HangBendTarget(BendController* bend) const {
    engine::ChainIKConstraint* chain = bend ? bend->bendConstraint.Get() : nullptr;
    engine::Transform* target = chain ? chain->target.Get() : nullptr;
    engine::Transform* hips = Bone(engine::HumanBodyBones::Hips);
    if (!target || !hips) return;
    target->SetParent(hips, false);
    target->SetLocalPosition(engine::Vector3::Zero());
}

void InteractionTestScene::PlaceBendTarget(BendController* bend, const engine::Transform* head) const {
    engine::ChainIKConstraint* chain = bend ? bend->bendConstraint.Get() : nullptr;
    engine::Transform* target = chain ? chain->target.Get() : nullptr;
    if (!target || !head) return;
    // Set before Offset is read below, because the offset goes with the bend value.
    bend->SetBendValue(v);
    target->SetPosition(head->TransformPoint(bend->Offset()));
}

void InteractionTestScene::ChainWeight(BendController* bend, float w) {
    if (bend) Weight(bend->bendConstraint.Get(), w);
}

engine::Transform* InteractionTestScene::Holder(const std::string& name) {
    engine::Transform* t = &GetScene().CreateObject(name, &GetTransform())->GetTransform();
    t->SetLocalPosition(engine::Vector3::Zero());
    return t;
}

} // namespace qv
