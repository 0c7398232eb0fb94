#pragma once
// The interaction manager that rigs: one controller per entry of the rig data, each with its rig
// as a layer of one rig builder on the actor's object; only the running interaction's layer is
// active, and its controller poses the rig for the progress.
#include "animation/actors/InteractionsManager.h"
#include "animation/actors/InteractionsRigManagerData.h"
#include "animation/actors/TypeControllerPair.h"

#include "engine/Ref.h"
#include "engine/RigBuilder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class InteractionsRigManager : public InteractionsManager {
public:
    // The rig data Init loads; the built-in resource when not set.
    void SetData(std::shared_ptr<const InteractionsRigManagerData> rigData) { data = std::move(rigData); }

    void Init() override;

    engine::RigBuilder* Builder() const { return builder.Get(); }
    const std::vector<TypeControllerPair>& InnitedControllers() const { return innitedControllers; }
    // The running entry's controller, or null.
    BaseInteractionController* ActiveController() const { return activePair ? activePair->controller.Get() : nullptr; }

protected:
    void InternalSetup(engine::Object* other, const InteractionTypeData& type) override;
    void UpdateInteraction(const InteractionTypeData& type, float t) override;
    void InternalCleanup() override;

private:
    std::shared_ptr<const InteractionsRigManagerData> data;
    engine::Ref<engine::RigBuilder> builder;
    std::vector<TypeControllerPair> innitedControllers;
    std::optional<TypeControllerPair> activePair;
};

} // namespace qv
