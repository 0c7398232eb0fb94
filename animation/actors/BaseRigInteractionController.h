#pragma once
// An interaction controller that drives a rig of constraints (a child object of the controller),
// with what every such controller shares: the parts a template asks for, the actor's bones, and the
// two actors' height estimates that decide whether to bend, slide or jump.
#include "animation/actors/BaseInteractionController.h"

#include "engine/Animator.h"
#include "engine/AnimationCurve.h"
#include "engine/ChainIKConstraint.h"
#include "engine/MultiAimConstraint.h"
#include "engine/MultiParentConstraint.h"
#include "engine/MultiRotationConstraint.h"
#include "engine/Ref.h"
#include "engine/Rig.h"
#include "engine/TwoBoneIKConstraint.h"

#include <string>
#include <vector>

namespace qv {

class ArmController;
class BendController;
class SlideInteraction;

class BaseRigInteractionController : public BaseInteractionController {
public:
    engine::Rig* Rig() const { return rig_.Get(); }

    // Own height / partner height - 1 from two height estimates; 0 (with a warning) when either is
    // missing, so an actor without the bones is neither bent nor stretched.
    static float BendValue(float ownHeight, float partnerHeight, const std::string& who);

protected:
    void ApplyTemplate(const engine::Json& settings) override;
    // The parts of the template, made once; targets and hints are children of the controller.
    virtual void Author(const engine::Json& settings) { (void)settings; }

    engine::TwoBoneIKConstraint* AddTwoBoneIK(const std::string& name, bool withHint = false);
    engine::ChainIKConstraint* AddChainIK(const std::string& name);
    engine::MultiAimConstraint* AddAim(const std::string& name);
    engine::MultiParentConstraint* AddParent(const std::string& name);
    engine::MultiRotationConstraint* AddRotation(const std::string& name);
    BendController* AddBend(const engine::Json& settings);
    SlideInteraction* AddSlide(const engine::Json& settings);
    ArmController* AddArm(const std::string& name, const engine::Json& settings);
    static engine::AnimationCurve Curve(const engine::Json& settings, const char* name);
    static engine::Vector3 Vec(const engine::Json& settings, const char* name, engine::Vector3 fallback);
    static float Number(const engine::Json& settings, const char* name, float fallback);
    static std::string Text(const engine::Json& settings, const char* name, const std::string& fallback);

    // Binding, at Init: the nearest animator among the controller's parents and its bones.
    engine::Animator* BindAnimator();
    engine::Transform* Bone(engine::HumanBodyBones bone) const;
    // Case-insensitive, depth first below the animator's object; exact names with exact.
    engine::Transform* Named(const std::string& name, bool exact = false) const;
    static void Bind(engine::TwoBoneIKConstraint* ik, engine::Transform* root, engine::Transform* mid, engine::Transform* tip);
    // The constraint turns the hand; its source sits under the hand's parent, so the source's local
    // rotation is the wanted hand rotation in the forearm's frame.
    static void Bind(engine::MultiRotationConstraint* rotation, engine::Transform* hand);

    // At Setup: the partner's animator and bones, and h, H, d and v of the pair.
    void Measure(engine::Object* other);
    engine::Transform* PartnerBone(engine::HumanBodyBones bone) const;
    engine::Transform* PartnerNamed(const std::string& name) const;

    // X <- bone, X += v (v in the frame of X's parent).
    static void Place(engine::Transform* x, const engine::Transform* bone);
    static void Offset(engine::Transform* x, const engine::Vector3& v);
    static void Weight(engine::RigConstraint* c, float w) {
        if (c) c->SetWeight(w);
    }

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Animator> partner;
    engine::Ref<engine::Object> partnerObject;
    float h = 0.0f, H = 0.0f, d = 0.0f, v = 0.0f;

private:
    // Ranks order the rig: the hips first, then the feet, the spine, the arms, the hands and their
    // rotations, the head last, so each limb reaches from the body the ones before it have posed.
    enum Rank { HipsRank, FootRank, SpineRank, ArmRank, HandRank, RotationRank, HeadRank };
    template <class C> C* AddConstraint(const std::string& name, Rank rank);
    engine::Transform* MakeChild(const std::string& name);

    engine::Ref<engine::Rig> rig_;
    std::vector<Rank> ranks_;
};

} // namespace qv
