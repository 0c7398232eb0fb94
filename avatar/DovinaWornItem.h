#pragma once
// A worn item as a plain scene part: the instance of its template under the body or the head,
// recoloured through its renderers' own material copies, with no deformation of its own. Its
// parts after the first are children; disposing the main part destroys the instance.
#include "avatar/IDovinaDeformable.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <memory>
#include <vector>

namespace engine {
class Material;
}

namespace qv {

class DovinaContext;

class DovinaWornItem : public engine::Component, public IDovinaDeformable {
public:
    Kind kind = Kind::Cloth;
    DovinaPropertyFlag propertyFlag = DovinaPropertyFlag::None;
    std::string description;
    bool isChild = false;
    engine::Ref<engine::Object> TemplateInstance;
    std::vector<engine::Ref<DovinaWornItem>> Children;
    engine::Color color{1, 1, 1, 1};

    void InitializeContextBehaviour(DovinaContext& context, engine::Object& owner);
    void OnDestroy() override;

    Kind WornKind() const override { return kind; }
    DovinaPropertyFlag PropertyFlag() const override { return propertyFlag; }
    bool IsChild() const override { return isChild; }
    const std::string& Description() const override { return description; }
    engine::Object* Owner() const override { return owner_.Get(); }
    // Items with renderers colour their own copies of the materials.
    bool NeedClonedMaterials() const override;
    void ChangeColor(const engine::Color& newColor) override;
    void ChangeDependencyColor(DovinaPropertyFlag, const engine::Color&) override {}
    std::vector<DovinaMetadata::DeformationItem>* Deformations() override { return nullptr; }
    void ApplyModifier(IDovinaModifierContext&) override {}
    bool NeedBakedModifier() const override { return false; }
    void ApplyBakedModifier(IDovinaModifierContext&) override {}
    void SetParticleSystemsDisabled(bool) override {}
    void Dispose() override;

private:
    engine::Ref<DovinaContext> context_;
    engine::Ref<engine::Object> owner_;
    std::vector<std::shared_ptr<engine::Material>> clonedMaterials_;
    bool disposed_ = false;
};

} // namespace qv
