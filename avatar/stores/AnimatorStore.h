#pragma once
// Records an animation component's controller, culling mode, parameters and layer-0 state, and
// puts them back when closed; with reset the controller is detached meanwhile and the component
// animates always.
#include "engine/Animator.h"
#include "engine/Ref.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace qv {

class AnimatorStore {
public:
    AnimatorStore(engine::Animator* animator, bool reset);
    AnimatorStore(const AnimatorStore&) = delete;
    AnimatorStore& operator=(const AnimatorStore&) = delete;
    ~AnimatorStore() { Dispose(); }
    void Dispose();

private:
    struct Parameter {
        int nameHash = 0;
        std::variant<float, int, bool> value;
    };

    engine::Ref<engine::Animator> m_animator;
    std::shared_ptr<const engine::AnimatorController> oldAnimatorController;
    engine::AnimatorCullingMode oldAnimatorCullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
    std::optional<engine::AnimatorStateInfo> animationState;
    std::vector<Parameter> parameters;
    bool closed_ = false;
};

} // namespace qv
