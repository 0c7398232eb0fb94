#pragma once
// A dangling part of a worn item that swings behind the avatar's motion: the component on a bone
// whose name contains "_physics" owns that bone and every bone below it, less the subtrees of swing
// bones further down, which move by their own component. Registered with the process's
// SwingBoneProcessor while enabled. Main thread only.
#include "avatar/periphery/IDovinaLODContext.h"
#include "avatar/motion/SwingBoneNode.h"
#include "avatar/motion/SwingBoneTask.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

namespace qv {

class SwingBone : public engine::Component {
public:
    static constexpr std::string_view SWING_BONE_PREFIX = "_physics";
    static constexpr float DRAG_DEFAULT = SwingBoneNode::DRAG_DEFAULT;
    static constexpr float ANGLE_DRAG_DEFAULT = SwingBoneNode::ANGLE_DRAG_DEFAULT;
    static constexpr float RESTORE_DRAG_DEFAULT = SwingBoneNode::RESTORE_DRAG_DEFAULT;

    // A component on every bone of the list whose name contains "_physics" (null bones skipped).
    static std::vector<SwingBone*> Attach(IDovinaLODContext* context, const std::vector<engine::Transform*>& bones);
    // A component on root and every descendant whose name contains key.
    static std::vector<SwingBone*> Attach(IDovinaLODContext* context, engine::Transform& root, std::string_view key);

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    // Nodes back at their initial rotations, history cleared (taken by the processor when it
    // rebuilds its buffers).
    void Reset();
    // Builds the node list now (Start does it otherwise).
    void BuildNodes();
    bool HasNodes() const { return !nodes.empty(); }

    // True when the context asks its swing bones to stand still.
    bool Disabled() const;

    float drag = DRAG_DEFAULT;
    float angleDrag = ANGLE_DRAG_DEFAULT;
    float restoreDrag = RESTORE_DRAG_DEFAULT;
    std::vector<SwingBoneNode> nodes;
    const SwingBoneNode* rootNode() const { return nodes.empty() ? nullptr : &nodes.front(); }
    std::vector<engine::Ref<engine::Transform>> swingBoneTransforms;
    SwingBoneTask task;
    engine::Ref<IDovinaLODContext> context;
};

} // namespace qv
