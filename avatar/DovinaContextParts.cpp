/*
 * Supplies the parts a context is built from: worn items are made as components on the owner
 * object, while the modifier context and texture customizer factories return null, so their
 * callers must accept null.
 */
#include "avatar/DovinaContextParts.h"

#include "avatar/DovinaContext.h"
#include "avatar/DovinaWornItem.h"
#include "avatar/IDovinaModifierContext.h"
#include "avatar/IDovinaTextureCustomizer.h"
#include "engine/Object.h"

namespace qv {

std::unique_ptr<IDovinaModifierContext> DovinaContextParts::CreateModifierContext(DovinaContext&) { return nullptr; }

std::unique_ptr<IDovinaTextureCustomizer> DovinaContextParts::CreateTextureCustomizer(DovinaContext&) { return nullptr; }

IDovinaDeformable* DovinaContextParts::CreateWornItem(IDovinaDeformable::Kind kind, DovinaContext& context, engine::Object& owner,
                                                      DovinaPropertyFlag property, const std::string& description, engine::Object* templatePart,
                                                      IDovinaDeformable* mainPart) {
    auto* item = owner.AddComponent<DovinaWornItem>();
    item->kind = kind;
    item->propertyFlag = property;
    item->description = description;
    item->TemplateInstance = templatePart;
    item->isChild = mainPart != nullptr;
    // Any main part marks the item as a child, but only a DovinaWornItem also lists it in
    // Children.
    if (auto* main = dynamic_cast<DovinaWornItem*>(mainPart)) main->Children.emplace_back(item);
    // Runs last so that initialisation finds the kind, flag, template and child mark already set.
    item->InitializeContextBehaviour(context, owner);
    return item;
}

} // namespace qv
