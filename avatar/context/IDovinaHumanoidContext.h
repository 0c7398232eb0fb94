#pragma once
// What the humanoid builder needs of an avatar context and its base model: the animation component
// whose rig it sets, the base model's template (its name, its bones' local positions by name, its
// own rig) and the animation-state store's scope around a change of rig. The avatar context
// implements it.
#include "engine/Vector3.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Animator;
class Avatar;
} // namespace engine

namespace qv {

class IDovinaHumanoidContext {
public:
    virtual ~IDovinaHumanoidContext() = default;
    // Null when the context has none.
    virtual engine::Animator* AnimationComponent() const = 0;
    // The name of the base model's template object.
    virtual std::string BaseModelName() const = 0;
    // The local position of the template object's bone of that name, when the base model's bone
    // index map knows it.
    virtual std::optional<engine::Vector3> BaseModelBoneLocalPosition(std::string_view boneName) const = 0;
    // The rig the base model comes with, shared by every avatar.
    virtual std::shared_ptr<const engine::Avatar> BaseModelAvatar() const = 0;
    // Runs change with the animation component's controller, parameters and state recorded before
    // and put back after.
    virtual void KeepAnimationState(const std::function<void()>& change) = 0;
};

} // namespace qv
