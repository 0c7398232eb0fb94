/*
 * Turns pointer movement into rotation of one transform. Update starts a drag, feeds it to
 * ProcessInputToRotation at a limited rate and hands over to GlideRotation on release;
 * lastVelocity carries the speed from the drag into the glide. Positions and the bounds rectangle
 * are both fractions of the screen, so they compare directly.
 */
#include "creator/RotateCharacter.h"

#include "creator/InputController.h"

#include "characters/object/CharacterObject.h"

#include "engine/Mathf.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <cmath>

namespace qv {

void RotateCharacter::Initialize(CharacterSource character, std::shared_ptr<IControlHandle> controller) {
    if (!character || !controller) return;
    activeCharacter = std::move(character);
    controlHandle = std::move(controller);
    hasFixedTransform_ = false;
    // Drops the previous character's transform, so that the next Update looks up the new one's.
    characterTransform = nullptr;
}

void RotateCharacter::UseTransformWithoutCharacter(engine::Transform* transform, std::shared_ptr<IControlHandle> controller) {
    if (!transform || !controller) return;
    activeCharacter = nullptr;
    controlHandle = std::move(controller);
    characterTransform = transform;
    hasFixedTransform_ = true;
}

void RotateCharacter::SetBoundsRectangle(const engine::Rect& rect) {
    float width = 0.0f, height = 0.0f;
    InputController::ScreenPixels(width, height);
    if (!(width > 0.0f) || !(height > 0.0f)) {
        // An empty rectangle contains no point, so no drag can begin until the bounds are set
        // again.
        boundsRect = engine::Rect(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // On a screen 1920 pixels wide, an x of 480 is kept as 0.25.
    boundsRect = engine::Rect(rect.x / width, rect.y / height, rect.width / width, rect.height / height);
}

void RotateCharacter::Start() { updateInterval = 1.0f / static_cast<float>(updateRate); }

bool RotateCharacter::Contains(const engine::Vector3& p) const {
    return p.x >= boundsRect.x && p.x < boundsRect.x + boundsRect.width && p.y >= boundsRect.y &&
           p.y < boundsRect.y + boundsRect.height;
}

void RotateCharacter::Update() {
    if (!controlHandle || !handleInput) return;
    if (!hasFixedTransform_) {
        CharacterObject* character = activeCharacter ? activeCharacter() : nullptr;
        if (!character) return;
        // Looked up only while the handle is empty, and tried again each frame until the avatar
        // exists.
        if (!characterTransform) {
            if (engine::Object* avatar = character->AvatarObject()) characterTransform = &avatar->GetTransform();
        }
    }
    if (controlHandle->Begin()) {
        const engine::Vector3 position = controlHandle->Position();
        if (Contains(position)) {
            // Starting from the touch point makes a step in this same frame measure no movement,
            // so the character does not jump.
            lastPosition = position;
            lastVelocity = engine::Vector3(0.0f, 0.0f, 0.0f);
            startDrag = true;
            // Stops a glide still running from the last release, which would otherwise turn the
            // character along with the new drag.
            StopAllRoutines();
        }
    }
    if (startDrag && updateTimer >= updateInterval) {
        updateTimer = 0.0f;
        ProcessInputToRotation(controlHandle->Position());
    }
    if (controlHandle->End() && startDrag) {
        startDrag = false;
        StartRoutine(GlideRotation());
    }
    updateTimer += engine::Time::DeltaTime();
}

void RotateCharacter::Turn(float degrees) {
    engine::Transform* transform = characterTransform.Get();
    if (!transform) return;
    transform->SetRotation(transform->Rotation() * engine::Quaternion::Euler(0.0f, degrees, 0.0f));
}

void RotateCharacter::ProcessInputToRotation(const engine::Vector3& position) {
    const float k = engine::Mathf::Clamp01(lowpassFilterFactor);
    // With the default values, a move of 0.01 to the right gives -8. From rest the filter yields
    // -4 degrees, and an equal second move yields -6.
    const float raw = (lastPosition.x - position.x) * speed;
    const float v = engine::Mathf::Clamp(lastVelocity.x + (raw - lastVelocity.x) * k, -maxVelocity, maxVelocity);
    Turn(v);
    lastVelocity.x = v;
    lastPosition = position;
}

engine::Routine RotateCharacter::GlideRotation() {
    const float direction = lastVelocity.x;
    float force = std::fabs(direction);
    const float total = force;
    // Too slow a release does not glide; with a threshold of zero or more this also keeps total
    // from being 0 in the division below.
    if (force <= forceThreshold) co_return;
    while (force >= 0.0f) {
        Turn(force / total * direction);
        // Falls by rotationDamp each second: a release at 4 degrees a step glides for about 0.4
        // seconds at the default of 10.
        force -= engine::Time::DeltaTime() * rotationDamp;
        co_await engine::NextFrame{};
    }
}

} // namespace qv
