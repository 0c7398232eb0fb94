/*
 * Builds the parts an avatar context is made of and wires them to that context. The modifier
 * context and the texture customizer are handed to the caller as owned pointers, while a worn item
 * is added as a component of an engine object and comes back as a plain pointer. The customizer's
 * inputs are collected from the context and from the shared initializer at the moment of the call.
 */
#include "avatar/context/DovinaContextParts.h"

#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaContextModifierOwner.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatar/context/DovinaModifierContext.h"
#include "avatar/textures/DovinaTextureCustomizer.h"
#include "avatar/wearables/DovinaWearable.h"
#include "avatar/wearables/DovinaWornPart.h"
#include "avatar/context/IDovinaModifierContext.h"
#include "avatar/textures/IDovinaTextureCustomizer.h"
#include "engine/Object.h"

namespace qv {

std::unique_ptr<IDovinaModifierContext> DovinaContextParts::CreateModifierContext(DovinaContext& context) {
    return std::make_unique<DovinaModifierContext>(std::make_unique<DovinaContextModifierOwner>(context));
}

std::unique_ptr<IDovinaTextureCustomizer> DovinaContextParts::CreateTextureCustomizer(DovinaContext& context) {
    // Texture quality and the body mask switch are read here once, so changing those context
    // fields later does not alter this setup.
    DovinaTextureCustomizer::Setup setup;
    setup.metadata = context.Metadata();
    setup.bodyMaterial = context.GetMaterial(DovinaContext::MaterialType::Body);
    setup.textureQuality = static_cast<std::int32_t>(context.textureQuality);
    setup.useBodyMask = context.useBodyMaskTexture;
    setup.eyebrowMesh = DovinaInitializer::GetUVMesh(DovinaPropertyFlag::Eyebrow);
    setup.lipsMesh = DovinaInitializer::GetUVMesh(DovinaPropertyFlag::Lips);
    setup.eyeMakeupMesh = DovinaInitializer::GetUVMesh(DovinaPropertyFlag::EyeShadow);
    // Without custom resources the shader name keeps whatever default Setup gives it.
    if (const auto& resources = DovinaInitializer::CustomResources()) setup.mixerShaderName = resources->TextureMixerShaderName();
    return std::make_unique<DovinaTextureCustomizer>(std::move(setup));
}

IDovinaDeformable* DovinaContextParts::CreateWornItem(IDovinaDeformable::Kind kind, DovinaContext& context, engine::Object& owner,
                                                      DovinaPropertyFlag property, const std::string& description, engine::Object* templatePart,
                                                      IDovinaDeformable* mainPart) {
    auto* item = owner.AddComponent<DovinaWornPart>();
    item->kind = kind;
    item->propertyFlag = property;
    item->description = description;
    item->TemplateInstance = templatePart;
    // Any non-null main part makes the item a child, but the next step links it into Children only
    // if that main part is itself a DovinaWornPart.
    item->isChild = mainPart != nullptr;
    if (auto* main = dynamic_cast<DovinaWornPart*>(mainPart)) main->Children.emplace_back(item);
    // Binding comes last, so the kind, property flag, template and child mark are already set when
    // the item joins the context.
    item->InitializeContextBehaviour(context, owner);
    return item;
}

std::vector<WearableTarget> DovinaContextParts::GetWearableTargets(engine::Object& instance, engine::Object* templateRoot) {
    return DovinaWearable::GetWearableTargets(instance, templateRoot);
}

} // namespace qv
