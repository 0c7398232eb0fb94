/*
 * Chooses and drives the controller that poses an interaction. Init creates a controller for each
 * usable data entry and registers the rigged ones as inactive layers. InternalSetup picks the
 * first matching entry and switches its layer on, UpdateInteraction forwards the progress to it,
 * and InternalCleanup switches all layers off again.
 */
#include "animation/actors/InteractionsRigManager.h"

#include "animation/actors/BaseRigInteractionController.h"

#include "engine/Log.h"
#include "engine/Object.h"

namespace qv {

void InteractionsRigManager::Init() {
    // Data handed over through SetData beforehand is kept. If loading fails, the builder is still
    // built, just without controllers from here.
    if (!data) data = InteractionsRigManagerData::Load();
    engine::RigBuilder* rigs = GetObject().GetComponent<engine::RigBuilder>();
    if (!rigs) rigs = GetObject().AddComponent<engine::RigBuilder>();
    builder = rigs;
    if (data) {
        for (const TypeControllerPair& entry : data->Entries()) {
            if (!entry.controllerTemplate) continue;
            BaseInteractionController* controller = entry.controllerTemplate->Instantiate(GetTransform());
            if (!controller) continue;
            // Init runs before the controller's rig is taken for a layer.
            controller->Init();
            if (auto* rigged = dynamic_cast<BaseRigInteractionController*>(controller)) rigs->Layers().push_back({rigged->Rig(), false});
            innitedControllers.emplace_back(entry.type, controller);
        }
    }
    // Built once, after the loop has added all its layers.
    rigs->Build();
    rigs->SetTimeUpdateMode(engine::RigTimeUpdateMode::GameTime);
}

void InteractionsRigManager::InternalSetup(engine::Object* other, const InteractionTypeData& type) {
    const TypeControllerPair* found = nullptr;
    for (const TypeControllerPair& pair : innitedControllers) {
        // Wildcards match here, so a specific entry must stand before an "any" entry that would
        // also fit.
        if (pair.type == type) {
            found = &pair;
            break;
        }
    }
    BaseInteractionController* controller = found ? found->controller.Get() : nullptr;
    if (!controller) return;
    controller->Setup(other);
    auto* rigged = dynamic_cast<BaseRigInteractionController*>(controller);
    engine::RigBuilder* rigs = builder.Get();
    engine::RigLayer* layer = nullptr;
    if (rigged && rigs) {
        // Layers are searched by rig rather than by index, because a controller without a rig has
        // an entry but no layer.
        for (engine::RigLayer& l : rigs->Layers()) {
            if (l.rig.Get() != nullptr && l.rig.Get() == rigged->Rig()) {
                layer = &l;
                break;
            }
        }
    }
    if (!layer) {
        engine::Log::Error("No Rig layer for " + controller->GetObject().Name() + " interaction controller!");
        return;
    }
    layer->active = true;
    // Set only once the layer is active; until then UpdateInteraction finds no controller and does
    // nothing.
    activePair = *found;
}

void InteractionsRigManager::UpdateInteraction(const InteractionTypeData& /*type*/, float t) {
    if (BaseInteractionController* controller = ActiveController()) controller->SetProgress(t);
}

void InteractionsRigManager::InternalCleanup() {
    if (engine::RigBuilder* rigs = builder.Get()) {
        for (engine::RigLayer& layer : rigs->Layers()) layer.active = false;
    }
    // Covers all controllers, not just the active one, so one that was set up but had no layer is
    // cleaned as well.
    for (TypeControllerPair& pair : innitedControllers) {
        if (BaseInteractionController* controller = pair.controller.Get()) controller->CleanUp();
    }
    activePair.reset();
}

} // namespace qv
