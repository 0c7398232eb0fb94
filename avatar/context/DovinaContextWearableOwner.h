#pragma once
// The avatar context as its worn parts read it; the base body's tables are built from the body's
// bones and mesh on first use.
#include "avatar/body/DovinaBaseModelTables.h"
#include "avatar/wearables/IDovinaWearableContext.h"
#include "engine/Ref.h"

#include <optional>

namespace qv {

class DovinaContext;
class IDovinaDeformable;

class DovinaContextWearableOwner final : public IDovinaWearableContext {
public:
    // part: the worn part the colour dependencies are registered for.
    DovinaContextWearableOwner(DovinaContext& context, IDovinaDeformable& part);
    engine::SkinnedMeshRenderer* BodyRenderer() override;
    engine::SkinnedMeshRenderer* ShownRenderer() override;
    std::vector<engine::Transform*> Bones() override;
    engine::Transform* RootBone() override;
    engine::Transform* ContextTransform() override;
    const std::unordered_map<std::string, engine::Transform*>& BonesMap() override;
    // Throws when the context or its body is gone.
    const DovinaBaseModelTables& BaseModelTables() override;
    const DovinaMetadata& Metadata() override;
    bool UsesBodyMaskTexture() override;
    IDovinaLODContext* SwingContext() override;
    void AddColorDependency(DovinaPropertyFlag flag) override;
    void RemoveColorDependency(DovinaPropertyFlag flag) override;

private:
    DovinaContext& Live() const;

    engine::Ref<DovinaContext> context_;
    engine::Ref<IDovinaDeformable> part_;
    std::unordered_map<std::string, engine::Transform*> noBones_;
    std::optional<DovinaBaseModelTables> tables_;
    const void* tablesMesh_ = nullptr;
};

} // namespace qv
