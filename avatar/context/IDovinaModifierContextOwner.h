#pragma once
// What the modifier context reads of the avatar context that owns it; the avatar context
// implements it.
#include "avatar/periphery/DovinaLODFlags.h"
#include "engine/Vector2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class IDovinaDeformable;

class IDovinaModifierContextOwner {
public:
    virtual ~IDovinaModifierContextOwner() = default;
    virtual engine::SkinnedMeshRenderer* ModifierBodyRenderer() = 0;
    // The avatar context's own transform ("root" of named expressions).
    virtual engine::Transform* ModifierRootTransform() = 0;
    // Body bone name to transform.
    virtual const std::unordered_map<std::string, engine::Transform*>& ModifierBonesMap() = 0;
    virtual std::int64_t LastUpdatedFrame() const = 0;
    virtual DovinaLODFlags ModifierLODFlags() const = 0;
    // The worn parts taking part in the next update, in order.
    virtual std::vector<IDovinaDeformable*> ModifierDeformables() = 0;
    virtual bool UsesBodyMaskTexture() const = 0;
    virtual void UpdateBodyMaskTexture(const std::vector<bool>& hidden, const std::vector<std::vector<std::uint32_t>>& triangles,
                                       const std::vector<engine::Vector2>& uvs) = 0;
    // The base model's blend-shape name to index table the expression evaluator binds with.
    virtual const std::unordered_map<std::string, int>& BaseBlendShapeIndexes() = 0;
    // The base model's triangle lists per sub-mesh, as loaded.
    virtual const std::vector<std::vector<std::uint32_t>>& OriginalTriangles() const = 0;
};

} // namespace qv
