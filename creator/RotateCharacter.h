#pragma once
// Drag-to-turn on the creator stage: a drag that begins inside the preview rectangle turns the
// character about its vertical axis, at most updateRate steps a second, through a low-pass filter
// and a speed limit; on release it glides on and slows to a stop. Main thread only.
#include "creator/IControlHandle.h"

#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Vector3.h"

#include <functional>
#include <memory>

namespace engine {
class Transform;
}

namespace qv {

class CharacterObject;

class RotateCharacter : public engine::Component {
public:
    // How the component finds the character each frame: the live one, or null once it is gone
    // (nothing is kept of it across frames but its skeleton's transform, by handle).
    using CharacterSource = std::function<CharacterObject*()>;
    // Stores both, only when both are given.
    void Initialize(CharacterSource character, std::shared_ptr<IControlHandle> controller);
    // A rectangle in screen pixels, kept as fractions of the screen at this moment.
    void SetBoundsRectangle(const engine::Rect& rect);
    void ToggleInput(bool enabled) { handleInput = enabled; }
    // One drag step to the pointer position.
    void ProcessInputToRotation(const engine::Vector3& position);
    engine::Routine GlideRotation();

    void Start() override;
    void Update() override;

    // The turned transform: the character's skeleton, or one given for the character (tests).
    void SetCharacterTransform(engine::Transform* transform) { characterTransform = transform; }
    engine::Transform* CharacterTransform() const { return characterTransform.Get(); }
    bool HasCharacter() const { return static_cast<bool>(activeCharacter) || hasFixedTransform_; }

    engine::Rect boundsRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool handleInput = true;
    bool startDrag = false;
    float updateTimer = 0.0f;
    float updateInterval = 1.0f / 60.0f;
    engine::Vector3 lastVelocity{0.0f, 0.0f, 0.0f};
    engine::Vector3 lastPosition{0.0f, 0.0f, 0.0f};
    int updateRate = 60;
    float speed = 800.0f;
    float rotationDamp = 10.0f;
    float lowpassFilterFactor = 0.5f;
    float maxVelocity = 10.0f;
    float forceThreshold = 0.1f;

    // Tests turn a transform of their own without a character.
    void UseTransformWithoutCharacter(engine::Transform* transform, std::shared_ptr<IControlHandle> controller);

private:
    void Turn(float degrees);
    bool Contains(const engine::Vector3& position) const;

    CharacterSource activeCharacter;
    std::shared_ptr<IControlHandle> controlHandle;
    engine::Ref<engine::Transform> characterTransform;
    bool hasFixedTransform_ = false;
};

} // namespace qv
