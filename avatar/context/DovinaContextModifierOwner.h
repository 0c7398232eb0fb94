#pragma once
// The avatar context as the modifier context reads it.
#include "avatar/context/IDovinaModifierContextOwner.h"
#include "engine/Ref.h"

namespace qv {

class DovinaContext;

class DovinaContextModifierOwner final : public IDovinaModifierContextOwner {
public:
    explicit DovinaContextModifierOwner(DovinaContext& context) : context_(&context) {}

    engine::SkinnedMeshRenderer* ModifierBodyRenderer() override;
    engine::Transform* ModifierRootTransform() override;
    const std::unordered_map<std::string, engine::Transform*>& ModifierBonesMap() override;
    std::int64_t LastUpdatedFrame() const override;
    DovinaLODFlags ModifierLODFlags() const override;
    std::vector<IDovinaDeformable*> ModifierDeformables() override;
    bool UsesBodyMaskTexture() const override;
    void UpdateBodyMaskTexture(const std::vector<bool>& hidden, const std::vector<std::vector<std::uint32_t>>& triangles,
                               const std::vector<engine::Vector2>& uvs) override;
    const std::unordered_map<std::string, int>& BaseBlendShapeIndexes() override;
    const std::vector<std::vector<std::uint32_t>>& OriginalTriangles() const override;

private:
    // The context owns the modifier context that owns this adapter.
    engine::Ref<DovinaContext> context_;
    // Made from the context's bones when asked, so the context's own table is not filled early.
    std::unordered_map<std::string, engine::Transform*> bones_;
};

} // namespace qv
