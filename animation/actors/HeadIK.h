#pragma once
// Turns a character's neck and head towards a target on the opposing character, the way a two-bone
// limb IK turns an arm (the neck pivot playing the elbow hint), blended over the animated pose by a
// transition factor; the head joint also turns to face the partner's lips. Runs every late frame
// once initialised with both characters.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

#include <string>

namespace qv {

class HeadIK : public engine::Component {
public:
    engine::Transform* Neck() const { return neck.Get(); }
    engine::Transform* Head() const { return head.Get(); }
    engine::Transform* End() const { return end.Get(); }

    void Initialize(engine::Object* opposingCharacter, engine::Object* parentObject, const std::string& targetName);
    void SetEnabled(bool enabled) { isEnabled = enabled; }
    void SetTransition(float val) { transition = val; }

    void LateUpdate() override;

    engine::Ref<engine::Transform> target, neckTarget, actorCharacterHead, lips;
    bool isEnabled = true;
    bool debuggingEnabled = false;
    float transition = 0.0f;

    // The correction frames made at Initialize; null before.
    engine::Transform* NeckAxisCorrection() const { return neckCorrection.Get(); }

private:
    void Run();

    engine::Ref<engine::Transform> neck, head, end;
    engine::Quaternion neckStart, headStart, endStart;
    engine::Vector3 targetRelative, neckTargetRelative;
    engine::Vector3 targetPosition, elbowTargetPosition;
    engine::Ref<engine::Transform> neckCorrection, headCorrection, endCorrection;
};

} // namespace qv
