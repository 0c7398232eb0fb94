/*
 * Puts swing components on matching bones and keeps, for each, a flat node list whose rest pose
 * and motion history the processor copies into its own buffers. Enabling registers the bone,
 * possibly while its list is still empty; Start fills the list, resets it and registers again so
 * that the buffers are laid out with the nodes in. Slot i of the task belongs to node i.
 */
#include "avatar/motion/SwingBone.h"

#include "avatar/motion/SwingBoneProcessor.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace qv {

std::vector<SwingBone*> SwingBone::Attach(IDovinaLODContext* context, const std::vector<engine::Transform*>& bones) {
    std::vector<SwingBone*> out;
    for (engine::Transform* bone : bones) {
        // The marker may stand anywhere in the name, so "hair_physics_8" matches.
        if (!bone || bone->Name().find(SWING_BONE_PREFIX) == std::string::npos) continue;
        if (auto* swing = bone->GetObject().AddComponent<SwingBone>()) {
            swing->context = context;
            out.push_back(swing);
        }
    }
    return out;
}

std::vector<SwingBone*> SwingBone::Attach(IDovinaLODContext* context, engine::Transform& root, std::string_view key) {
    std::vector<engine::Transform*> order;
    // Depth first without recursion: an item's hierarchy may be deep.
    std::vector<engine::Transform*> stack{&root};
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        order.push_back(t);
        // Children go on in reverse so that the first child is popped first and the result keeps
        // hierarchy order.
        for (auto it = t->Children().rbegin(); it != t->Children().rend(); ++it) stack.push_back(*it);
    }
    std::vector<SwingBone*> out;
    for (engine::Transform* t : order) {
        if (t->Name().find(key) == std::string::npos) continue;
        if (auto* swing = t->GetObject().AddComponent<SwingBone>()) {
            swing->context = context;
            out.push_back(swing);
        }
    }
    return out;
}

void SwingBone::OnEnable() { SwingBoneProcessor::Add(this); }

void SwingBone::Start() {
    BuildNodes();
    Reset();
    // The processor may have laid out its buffers before the nodes existed.
    SwingBoneProcessor::Add(this);
}

void SwingBone::OnDisable() { SwingBoneProcessor::Remove(this); }

void SwingBone::BuildNodes() {
    nodes.clear();
    engine::Transform& self = GetTransform();
    SwingBoneNode root(*this, self, nullptr);
    root.isRoot = true;
    // A local copy: adding nodes may move the vector's storage, and a pointer into it would
    // dangle.
    const SwingBoneNode::Values rootValues = root.GetValues();
    // The root must be node 0: rootNode() returns the front, and the processor gives that node a
    // different parent position.
    nodes.push_back(root);
    // Pre-order without recursion: a child, its descendants, then the next child.
    std::vector<engine::Transform*> stack(self.Children().rbegin(), self.Children().rend());
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        // A swing bone further down moves its own subtree.
        if (t->GetObject().GetComponent<SwingBone>()) continue;
        nodes.emplace_back(*this, *t, &rootValues);
        for (auto it = t->Children().rbegin(); it != t->Children().rend(); ++it) stack.push_back(*it);
    }
    swingBoneTransforms.clear();
    for (const SwingBoneNode& node : nodes) swingBoneTransforms.push_back(node.transform);
    task.Resize(nodes.size());
}

void SwingBone::Reset() {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SwingBoneNode& node = nodes[i];
        node.Reset();
        task.initRotations[i] = node.m_initialRotation;
        // Identity and zero mean "no history yet" to the job's step, which then records the pose
        // instead of swinging from it.
        task.lastRotations[i] = engine::Quaternion::Identity();
        task.lastPositions[i] = engine::Vector3::Zero();
    }
}

// Without a context the bone keeps swinging.
bool SwingBone::Disabled() const {
    const IDovinaLODContext* c = context.Get();
    return c && HasFlag(c->LODFlags(), DovinaLODFlags::DisableSwingBone);
}

} // namespace qv
