#pragma once
// One part of a worn item on a live avatar: a component on the instance part that binds it to the
// context and, once the part has a skinned renderer with a mesh, drives the deforming worn part of
// its kind (cloth, headwear, hair, glasses) in every context update. A part without renderer or
// mesh does nothing and is tried again at the next update. The main part lists the later parts
// and disposes them with it.
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/wearables/IDovinaDeformable.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <memory>
#include <vector>

namespace qv {

class DovinaContext;
class DovinaContextWearableOwner;
class DovinaWearable;

class DovinaWornPart : public engine::Component, public IDovinaDeformable {
public:
    DovinaWornPart();
    ~DovinaWornPart() override;

    Kind kind = Kind::Cloth;
    DovinaPropertyFlag propertyFlag = DovinaPropertyFlag::None;
    std::string description;
    bool isChild = false;
    engine::Ref<engine::Object> TemplateInstance;
    std::vector<engine::Ref<DovinaWornPart>> Children;
    // The item's own colour, last set.
    engine::Color color{1, 1, 1, 1};

    // Once: joins the context and reads the template part's extra values.
    void InitializeContextBehaviour(DovinaContext& context, engine::Object& owner);
    void OnDestroy() override;
    // The frame after the part was initialised: its bounds are fixed.
    void Update() override;
    // The deforming part, made once the owner has a renderer; null before.
    DovinaWearable* Wearable();

    Kind WornKind() const override { return kind; }
    DovinaPropertyFlag PropertyFlag() const override { return propertyFlag; }
    bool IsChild() const override { return isChild; }
    const std::string& Description() const override { return description; }
    engine::Object* Owner() const override { return owner_.Get(); }
    bool NeedClonedMaterials() const override { return kind == Kind::Hair; }
    void ChangeColor(const engine::Color& newColor) override;
    void ChangeDependencyColor(DovinaPropertyFlag flag, const engine::Color& newColor) override;
    std::vector<DovinaMetadata::DeformationItem>* Deformations() override;
    void ApplyModifier(IDovinaModifierContext& modifierContext) override;
    bool NeedBakedModifier() const override;
    void ApplyBakedModifier(IDovinaModifierContext& modifierContext) override;
    void SetParticleSystemsDisabled(bool) override {}
    void Dispose() override;

private:
    void Release();

    engine::Ref<DovinaContext> context_;
    engine::Ref<engine::Object> owner_;
    std::unique_ptr<DovinaContextWearableOwner> wearableContext_;
    std::unique_ptr<DovinaWearable> wearable_;
    std::shared_ptr<const DovinaExtraValue::SerializedValue> extraValue_;
    bool disposed_ = false;
};

} // namespace qv
