/*
 * Builds a rig of constraints from a JSON template, binds it to the animator found among the
 * parents, and measures the actor against a partner. ApplyTemplate creates the rig object and then
 * calls the subclass's Author, whose Add calls fill it. BindAnimator has to come before bone
 * lookups and Measure, since they read the stored animator. Measure in turn stores the partner
 * that PartnerBone and PartnerNamed search. Constraints start at weight zero and pull at nothing
 * until a subclass raises them.
 */
#include "animation/actors/BaseRigInteractionController.h"

#include "animation/AnimationUtilities.h"
#include "animation/actors/ArmController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/helpers/TransformHelp.h"
#include "host/helpers/TransformUtils.h"

#include <cmath>

namespace qv {

// Positive for the taller actor and negative for the shorter: heights 1.8 and 1.5 give 0.2 one way
// and about -0.17 the other, so the two sides do not get mirrored values.
float BaseRigInteractionController::BendValue(float ownHeight, float partnerHeight, const std::string& who) {
    const float value = ownHeight / partnerHeight - 1.0f;
    // The comparisons are negated so that a NaN height fails them too; an infinite quotient is
    // dropped as well.
    if (!(ownHeight > 0.0f) || !(partnerHeight > 0.0f) || !std::isfinite(value)) {
        engine::Log::Warning(who + ": no height estimate for one of the actors (head or toes missing); no bend for this pair");
        return 0.0f;
    }
    return value;
}

// The rig object must exist before Author runs, because AddConstraint returns null without it and
// the parts would have no constraints.
void BaseRigInteractionController::ApplyTemplate(const engine::Json& settings) {
    engine::Object* rigObject = GetScene().CreateObject(GetObject().Name() + " Rig", &GetTransform());
    rig_ = rigObject->AddComponent<engine::Rig>();
    Author(settings);
}

engine::Transform* BaseRigInteractionController::MakeChild(const std::string& name) {
    engine::Transform* t = &GetScene().CreateObject(name, &GetTransform())->GetTransform();
    t->SetLocalPosition(engine::Vector3::Zero());
    return t;
}

// Keeps ranks_ sorted and parallel to the rig object's children: entry i is the rank of child i.
// The new constraint goes after those of equal or lower rank, so equal ranks keep the order they
// were added in. With hips, foot and hand present (0, 1, 4), a spine (2) gets index 2 and the hand
// moves to 3.
template <class C> C* BaseRigInteractionController::AddConstraint(const std::string& name, Rank rank) {
    engine::Rig* rig = rig_.Get();
    if (!rig) return nullptr;
    engine::Object* object = GetScene().CreateObject(name, &rig->GetTransform());
    std::size_t at = 0;
    while (at < ranks_.size() && ranks_[at] <= rank) ++at;
    ranks_.insert(ranks_.begin() + static_cast<std::ptrdiff_t>(at), rank);
    object->GetTransform().SetSiblingIndex(static_cast<int>(at));
    C* c = object->AddComponent<C>();
    c->SetWeight(0.0f);
    return c;
}

// The name picks the rank: one containing "Foot", in that exact case, goes with the feet, and
// another, such as "LeftHandIK", with the hands. Renaming a constraint can therefore change its
// place in the rig.
engine::TwoBoneIKConstraint* BaseRigInteractionController::AddTwoBoneIK(const std::string& name, bool withHint) {
    auto* ik = AddConstraint<engine::TwoBoneIKConstraint>(name, name.find("Foot") != std::string::npos ? FootRank : HandRank);
    if (!ik) return nullptr;
    ik->target = MakeChild(name + "_target");
    if (withHint) ik->hint = MakeChild(name + "_hint");
    return ik;
}

// Only the exact name "BendSpine" gets the spine's rank; a chain such as "rightArmChain" ranks
// with the arms, after the spine.
engine::ChainIKConstraint* BaseRigInteractionController::AddChainIK(const std::string& name) {
    auto* ik = AddConstraint<engine::ChainIKConstraint>(name, name == "BendSpine" ? SpineRank : ArmRank);
    if (ik) ik->target = MakeChild(name + "_target");
    return ik;
}

engine::MultiAimConstraint* BaseRigInteractionController::AddAim(const std::string& name) {
    auto* aim = AddConstraint<engine::MultiAimConstraint>(name, HeadRank);
    if (aim) aim->source = MakeChild(name + "_target");
    return aim;
}

engine::MultiParentConstraint* BaseRigInteractionController::AddParent(const std::string& name) {
    auto* parent = AddConstraint<engine::MultiParentConstraint>(name, HipsRank);
    if (parent) parent->source = MakeChild(name + "_target");
    return parent;
}

engine::MultiRotationConstraint* BaseRigInteractionController::AddRotation(const std::string& name) {
    auto* rotation = AddConstraint<engine::MultiRotationConstraint>(name, RotationRank);
    if (rotation) rotation->source = MakeChild(name + "_source");
    return rotation;
}

// The bend shares its target with the chain, so moving bendTarget moves what the chain reaches
// for. Without a chain the target stays empty, which BendController checks for. Limits missing
// from the "bend" settings keep the defaults of the class.
BendController* BaseRigInteractionController::AddBend(const engine::Json& settings) {
    engine::Object* object = GetScene().CreateObject("Bend", &GetTransform());
    auto* bend = object->AddComponent<BendController>();
    bend->bendConstraint = AddChainIK("BendSpine");
    engine::ChainIKConstraint* chain = bend->bendConstraint.Get();
    bend->bendTarget = chain ? chain->target : engine::Ref<engine::Transform>();
    bend->bendTargetAdjustor = MakeChild("BendTargetAdjustor");
    const engine::Json& own = settings.contains("bend") ? settings["bend"] : engine::Json::object();
    bend->maxBendPos = Vec(own, "maxBendPos", bend->maxBendPos);
    bend->minBendPos = Vec(own, "minBendPos", bend->minBendPos);
    return bend;
}

SlideInteraction* BaseRigInteractionController::AddSlide(const engine::Json& settings) {
    engine::Object* object = GetScene().CreateObject("Slide", &GetTransform());
    auto* slide = object->AddComponent<SlideInteraction>();
    slide->ApplyTemplate(settings.contains("slide") ? settings["slide"] : engine::Json::object());
    return slide;
}

// An arm is optional: without settings under its name nothing is made and null comes back, so
// callers test the result before use.
ArmController* BaseRigInteractionController::AddArm(const std::string& name, const engine::Json& settings) {
    if (!settings.contains(name)) return nullptr;
    const engine::Json& own = settings[name];
    engine::Object* object = GetScene().CreateObject(name, &GetTransform());
    auto* arm = object->AddComponent<ArmController>();
    arm->armConstraint = AddChainIK(name + "Chain");
    engine::ChainIKConstraint* chain = arm->armConstraint.Get();
    arm->armTarget = chain ? chain->target : engine::Ref<engine::Transform>();
    arm->armCurve = Curve(own, "armCurve");
    arm->handOffsetFromLeg = Vec(own, "handOffsetFromLeg", {});
    arm->armRoot = Text(own, "armRoot", "");
    arm->armMid = Text(own, "armMid", "");
    arm->armTip = Text(own, "armTip", "");
    arm->legToTarget = Text(own, "legToTarget", "");
    return arm;
}

// Takes [time, value] pairs: [0.5, 1] is a key, while an entry that is too short or not numeric is
// skipped. With no usable key the result is a constant curve, never an empty one.
engine::AnimationCurve BaseRigInteractionController::Curve(const engine::Json& settings, const char* name) {
    std::vector<engine::Keyframe> keys;
    if (settings.contains(name) && settings[name].is_array()) {
        for (const engine::Json& k : settings[name]) {
            if (k.is_array() && k.size() >= 2 && k[0].is_number() && k[1].is_number()) keys.emplace_back(k[0].get<float>(), k[1].get<float>());
        }
    }
    if (keys.empty()) return engine::AnimationCurve::Constant(0.0f, 1.0f, 0.0f);
    return engine::AnimationCurve::Polyline(keys);
}

// All or nothing: [0.1, 0.2] has two entries, so the whole fallback is returned and no component
// is filled in.
engine::Vector3 BaseRigInteractionController::Vec(const engine::Json& settings, const char* name, engine::Vector3 fallback) {
    if (!settings.contains(name)) return fallback;
    const engine::Json& v = settings[name];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) return fallback;
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

float BaseRigInteractionController::Number(const engine::Json& settings, const char* name, float fallback) {
    return settings.contains(name) && settings[name].is_number() ? settings[name].get<float>() : fallback;
}

std::string BaseRigInteractionController::Text(const engine::Json& settings, const char* name, const std::string& fallback) {
    return settings.contains(name) && settings[name].is_string() ? settings[name].get<std::string>() : fallback;
}

engine::Animator* BaseRigInteractionController::BindAnimator() {
    animator = GetObject().GetComponentInParent<engine::Animator>();
    return animator.Get();
}

engine::Transform* BaseRigInteractionController::Bone(engine::HumanBodyBones bone) const {
    const engine::Animator* a = animator.Get();
    return a ? a->GetBoneTransform(bone) : nullptr;
}

engine::Transform* BaseRigInteractionController::Named(const std::string& name, bool exact) const {
    engine::Animator* a = animator.Get();
    if (!a || name.empty()) return nullptr;
    return exact ? TransformUtils::GetChildRecursive(name, a->GetTransform()) : TransformHelp::FindChildRecursive(&a->GetTransform(), name);
}

void BaseRigInteractionController::Bind(engine::TwoBoneIKConstraint* ik, engine::Transform* root, engine::Transform* mid,
                                        engine::Transform* tip) {
    if (!ik) return;
    ik->root = root;
    ik->mid = mid;
    ik->tip = tip;
    ik->SetWeight(0.0f);
}

void BaseRigInteractionController::Bind(engine::MultiRotationConstraint* rotation, engine::Transform* hand) {
    if (!rotation) return;
    rotation->constrainedObject = hand;
    rotation->SetWeight(0.0f);
    engine::Transform* source = rotation->source.Get();
    if (source && hand && hand->Parent()) {
        // The source starts with the hand's own local pose under the same parent, so until it is
        // turned it asks for the pose the hand had at binding.
        source->SetParent(hand->Parent(), false);
        source->SetLocalPosition(hand->LocalPosition());
        source->SetLocalRotation(hand->LocalRotation());
    }
}

// d is an absolute difference, so both partners get the same value from the same heights, and
// controllers that test it against the same limit decide alike. v depends on the side.
void BaseRigInteractionController::Measure(engine::Object* other) {
    partnerObject = other;
    partner = other ? other->GetComponent<engine::Animator>() : nullptr;
    if (other && !partner.Get()) partner = other->GetComponentInChildren<engine::Animator>(true);
    h = AnimationUtilities::GetHeightEstimate(animator.Get());
    H = AnimationUtilities::GetHeightEstimate(partner.Get());
    d = std::fabs(H - h);
    v = BendValue(h, H, GetObject().Name());
}

engine::Transform* BaseRigInteractionController::PartnerBone(engine::HumanBodyBones bone) const {
    const engine::Animator* a = partner.Get();
    return a ? a->GetBoneTransform(bone) : nullptr;
}

engine::Transform* BaseRigInteractionController::PartnerNamed(const std::string& name) const {
    engine::Object* other = partnerObject.Get();
    return other ? TransformHelp::FindChildRecursive(&other->GetTransform(), name) : nullptr;
}

void BaseRigInteractionController::Place(engine::Transform* x, const engine::Transform* bone) {
    if (x && bone) x->SetPosition(bone->Position());
}

// Adds to the current local position, so it belongs after a Place that has set that position anew
// in the same frame.
void BaseRigInteractionController::Offset(engine::Transform* x, const engine::Vector3& v) {
    if (x) x->SetLocalPosition(x->LocalPosition() + v);
}

} // namespace qv
