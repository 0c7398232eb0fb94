#pragma once
// What the components of a two-actor test scene share: made under one actor, they build their rig
// and bind it when they wake, aim it at the partner when the scene starts, and pose it every frame
// by the actor's own animation, so the rig loops with the clip.
#include "animation/actors/BaseRigInteractionController.h"

#include "engine/AnimatorController.h"
#include "engine/Json.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/RigBuilder.h"

#include <memory>

namespace qv {

class BendController;

class InteractionTestScene : public BaseRigInteractionController {
public:
    // Which of the pair this actor plays; picks the animation it is given.
    bool isActor = true;
    engine::Ref<engine::Object> other;
    std::shared_ptr<const engine::AnimatorController> actorOverride, targetOverride;
    // Curves, offsets and parts in the shape of the controller templates, read once when it wakes.
    engine::Json settings = engine::Json::object();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void CleanUp() override {}

    // The normalised time of the current state on layer 0, modulo 1; 0 without an animator.
    static float GetAnimTime(const engine::Animator* animator);
    // The head bone's height above the left toes bone, as the height estimate has it.
    static float CalcHumanoidHeight(const engine::Animator* animator);
    // Builds the rig builder among the parents of `from` again, with `rig` as an active layer. One is
    // added to the animator's object when there is none, so the rig is evaluated after the pose.
    static engine::RigBuilder* RebuildRig(engine::Component& from, engine::Rig* rig);

protected:
    enum class Overrides { BySide, TargetOnly };
    Overrides overrides = Overrides::BySide;

    virtual void ApplyOverride();
    // The rig the builder gets.
    virtual engine::Rig* BuiltRig() const { return Rig(); }
    float AnimTime() const { return GetAnimTime(animator.Get()); }

    // The bend chain's target under the hips at no offset, so it moves with the body.
    void HangBendTarget(BendController* bend) const;
    // The bend chain's target at the bend value's offset in the head's frame.
    void PlaceBendTarget(BendController* bend, const engine::Transform* head) const;
    static void ChainWeight(BendController* bend, float w);
    // An object under the controller to carry a target, at the controller's origin.
    engine::Transform* Holder(const std::string& name);
};

} // namespace qv
