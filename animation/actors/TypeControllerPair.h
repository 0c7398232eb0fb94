#pragma once
// One entry of the interaction rig's directory: a type and its controller. In the rig data the
// controller is a template; in a manager's list, the live controller made from it.
#include "animation/actors/BaseInteractionController.h"
#include "animation/actors/InteractionControllerTemplate.h"
#include "animation/actors/InteractionTypeData.h"

#include "engine/Ref.h"

#include <memory>
#include <string>

namespace qv {

struct TypeControllerPair {
    std::string Name;
    InteractionTypeData type = InteractionTypeData::None();
    std::shared_ptr<const InteractionControllerTemplate> controllerTemplate;
    engine::Ref<BaseInteractionController> controller;

    TypeControllerPair() = default;
    TypeControllerPair(InteractionTypeData t, std::shared_ptr<const InteractionControllerTemplate> tpl)
        : type(std::move(t)), controllerTemplate(std::move(tpl)) {}
    TypeControllerPair(InteractionTypeData t, BaseInteractionController* live) : type(std::move(t)), controller(live) {}
};

} // namespace qv
