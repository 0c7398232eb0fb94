/*
 * Keeps the tokens and the object of one actor and works out the point others should look at.
 * GetAveragedEyePosition puts the actor into a pose through PoseActor, reads the joints with
 * FindEyeJoints, undoes the pose and remembers the result in eyePos. CalculateCenterOfMass needs
 * no skeleton and stands in when there are no eyes to measure.
 */
#include "staging/ActorData.h"

#include "staging/IFaceRigBindings.h"

#include "animation/AnimationUtilities.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "host/helpers/TransformHelp.h"

namespace qv {

namespace {

// Accepts a string id only; a number or a missing id gives an empty string.
std::string IdOf(const engine::Json& token) {
    if (!token.is_object()) return {};
    auto it = token.find("id");
    if (it == token.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A joint can have several names for a character type. They are tried in the given order and the
// first one found under the root wins.
engine::Transform* FindJoint(engine::Transform* root, QCDCharacterType kind, const std::string& joint) {
    for (const std::string& name : IFaceRigBindings::BoundNamesOf(kind, joint)) {
        if (engine::Transform* found = TransformHelp::FindChildRecursive(root, name)) return found;
    }
    return nullptr;
}

} // namespace

ActorData::ActorData(engine::Json actorToken, engine::Json locationToken, std::shared_ptr<IActorInstance> actorInstance,
                     engine::Object* actorObject, QCDCharacterType type)
    : ActorToken(std::move(actorToken)), LocationToken(std::move(locationToken)), ActorObject(actorObject),
      ActorInstance(std::move(actorInstance)), type(type) {
    // Reads the members, since the parameters have been moved from by now.
    LocationID = IdOf(LocationToken);
    ActorID = IdOf(ActorToken);
}

float ActorData::GetYOffset() const { return ActorInstance ? -ActorInstance->GetFeetHeight() : 0.0f; }

engine::Vector3 ActorData::CalculateCenterOfMass() const {
    const engine::Object* object = ActorObject.Get();
    const engine::Vector3 base = object != nullptr ? object->GetTransform().Position() : Position;
    float height = 1.5f;
    // Must be tested before "Sitting", which this stance name also contains; otherwise a bed would
    // get 1.1 instead of 1.4.
    if (Contains(Stance, "SittingBed")) {
        height = 1.4f;
    } else if (Contains(Stance, "Sitting")) {
        height = 1.1f;
    }
    return base + engine::Vector3{0.0f, height, 0.0f};
}

engine::Animator* ActorData::FindAnimator() const {
    engine::Object* object = ActorObject.Get();
    if (object == nullptr) return nullptr;
    if (auto* animator = object->GetComponent<engine::Animator>()) return animator;
    return object->GetComponentInChildren<engine::Animator>(true);
}

// Sets both positions or, on false, neither.
bool ActorData::FindEyeJoints(engine::Vector3& left, engine::Vector3& right) const {
    engine::Object* object = ActorObject.Get();
    if (object == nullptr) return false;
    engine::Transform* root = &object->GetTransform();
    engine::Transform* l = FindJoint(root, type, LEFT_EYE_JOINT);
    engine::Transform* r = FindJoint(root, type, RIGHT_EYE_JOINT);
    if (l == nullptr || r == nullptr) return false;
    left = l->Position();
    right = r->Position();
    return true;
}

engine::Vector3 ActorData::GetAveragedEyePosition() {
    if (type == QCDCharacterType::Quorvane) return CalculateCenterOfMass();
    // A zero eyePos means not measured yet. Any other value is returned without posing the actor
    // again, even if the stance has changed since.
    if (!(eyePos == engine::Vector3::Zero()) || ActorObject == nullptr) return eyePos;

    engine::Animator* animator = FindAnimator();
    engine::Vector3 left, right;

    RestoreAction restore = PoseActor("neutral", "StandingNormal", animator, ActorInstance.get());
    const bool found = FindEyeJoints(left, right);
    // Undone before the next pose, so that PoseActor sees the real shown state again. Otherwise a
    // hidden actor would count as shown and stay visible.
    restore();
    // A skeleton without eye joints cannot be measured: aim at the head height instead, and try
    // again next time.
    if (!found) return CalculateCenterOfMass();
    const float standingHeight = ((left + right) * 0.5f).y;

    restore = PoseActor("neutral", Stance, animator, ActorInstance.get());
    FindEyeJoints(left, right);
    engine::Vector3 point = (left + right) * 0.5f;
    // The same eye height as when standing means that the pose did not lower the eyes, so the drop
    // is estimated: with a height value of 1, eyes at 1.6 go to 1.2 when sitting.
    if (standingHeight == point.y && !Contains(Stance, "Standing")) {
        const float heightValue = ActorInstance ? ActorInstance->GetHeightValue() : 1.0f;
        point.y -= heightValue * (Contains(Stance, "SittingBed") ? 0.05f : 0.4f);
    }
    eyePos = point;
    restore();
    return point;
}

ActorData::RestoreAction ActorData::PoseActor(const std::string& animation, const std::string& stance,
                                              engine::Animator* animator, IActorInstance* actorInstance) {
    // A missing instance counts as shown, so neither SetActive call is reached with a null
    // pointer.
    const bool wasShown = actorInstance == nullptr || actorInstance->IsActive();
    const std::string state = AnimationUtilities::BuildStateInfo(AnimationType::Dialogue, animation, stance,
                                                                 InteractionAnimationType::Null, false);
    if (!wasShown) actorInstance->SetActive(true);
    if (animator != nullptr) {
        animator->SetEnabled(true);
        animator->Play(state);
        // An update of zero seconds applies the pose at once, so the joints can be read right
        // after this call.
        animator->Update(0.0f);
    }
    // Holds plain pointers, so it has to be called while the animator and the instance still
    // exist.
    return [animator, actorInstance, wasShown] {
        if (animator != nullptr) animator->SetEnabled(false);
        if (!wasShown) actorInstance->SetActive(false);
    };
}

} // namespace qv
