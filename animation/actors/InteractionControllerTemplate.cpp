/*
 * Turns the class name of a controller template into a live component on a new scene object. One
 * table of makers serves both the name check and the creation, so a name accepted by IsKnownClass
 * is also found by Instantiate. The rig data runs the check while loading, and the rig manager
 * instantiates the accepted templates in its Init.
 */
#include "animation/actors/InteractionControllerTemplate.h"

#include "animation/actors/CaressActorInteraction.h"
#include "animation/actors/CaressTargetInteraction.h"
#include "animation/actors/EskimoKissInteraction.h"
#include "animation/actors/EskimoKissTargetInteraction.h"
#include "animation/actors/ForceChokeInteraction.h"
#include "animation/actors/HandshakeInteraction.h"
#include "animation/actors/HandshakeTargetInteraction.h"
#include "animation/actors/HighFiveInteraction.h"
#include "animation/actors/HugInteraction.h"
#include "animation/actors/HugTargetInteraction.h"
#include "animation/actors/KissInteraction.h"
#include "animation/actors/KissShyInteraction.h"
#include "animation/actors/KissShyTargetInteraction.h"
#include "animation/actors/PatInteraction.h"
#include "animation/actors/PushInteraction.h"
#include "animation/actors/RejectedKissInteraction.h"
#include "animation/actors/ShakeInteraction.h"
#include "animation/actors/SlapInteraction.h"
#include "animation/actors/SlideInteraction.h"
#include "animation/actors/TeaseInteraction.h"
#include "animation/actors/TickleInteraction.h"

#include "engine/Object.h"
#include "engine/Scene.h"

#include <functional>
#include <map>

namespace qv {

namespace {

using Maker = std::function<BaseInteractionController*(engine::Object&)>;

// Wraps the creation of one concrete class in a common signature. The explicit return type
// converts the C pointer to the base pointer, which lets one map hold makers for unrelated
// controller classes.
template <class C> Maker Make() {
    return [](engine::Object& o) -> BaseInteractionController* { return o.AddComponent<C>(); };
}

// The table is built on the first call and kept from then on, so it doesn't depend on the order in
// which static objects are initialised. A new controller class needs its include and a row here;
// otherwise rig data naming it is rejected. Keys are compared exactly, including case.
const std::map<std::string, Maker>& Makers() {
    static const std::map<std::string, Maker> makers = {
        {"HugInteraction", Make<HugInteraction>()},
        {"HugTargetInteraction", Make<HugTargetInteraction>()},
        {"TickleInteraction", Make<TickleInteraction>()},
        {"TeaseInteraction", Make<TeaseInteraction>()},
        {"PushInteraction", Make<PushInteraction>()},
        {"ShakeInteraction", Make<ShakeInteraction>()},
        {"PatInteraction", Make<PatInteraction>()},
        {"SlapInteraction", Make<SlapInteraction>()},
        {"HandshakeInteraction", Make<HandshakeInteraction>()},
        {"HandshakeTargetInteraction", Make<HandshakeTargetInteraction>()},
        {"HighFiveInteraction", Make<HighFiveInteraction>()},
        {"CaressActorInteraction", Make<CaressActorInteraction>()},
        {"CaressTargetInteraction", Make<CaressTargetInteraction>()},
        {"KissInteraction", Make<KissInteraction>()},
        {"KissShyInteraction", Make<KissShyInteraction>()},
        {"KissShyTargetInteraction", Make<KissShyTargetInteraction>()},
        {"EskimoKissInteraction", Make<EskimoKissInteraction>()},
        {"EskimoKissTargetInteraction", Make<EskimoKissTargetInteraction>()},
        {"RejectedKissInteraction", Make<RejectedKissInteraction>()},
        {"ForceChokeInteraction", Make<ForceChokeInteraction>()},
        {"SlideInteraction", Make<SlideInteraction>()},
    };
    return makers;
}

} // namespace

bool InteractionControllerTemplate::IsKnownClass(const std::string& name) { return Makers().count(name) > 0; }

BaseInteractionController* InteractionControllerTemplate::Instantiate(engine::Transform& parent) const {
    const auto found = Makers().find(controllerClass);
    // Tested before the object is created, so an unknown class leaves no empty object in the
    // scene.
    if (found == Makers().end()) return nullptr;
    // An empty objectName falls back to the class: a template with only the class "HugInteraction"
    // gets an object called "HugInteraction".
    engine::Object* object = parent.GetObject().GetScene().CreateObject(objectName.empty() ? controllerClass : objectName, &parent);
    // Zero offset and identity rotation are local values, so they put the object exactly on its
    // parent.
    object->GetTransform().SetLocalPosition(engine::Vector3::Zero());
    object->GetTransform().SetLocalRotation(engine::Quaternion::Identity());
    BaseInteractionController* controller = found->second(*object);
    // The settings go in before the controller is returned, which lets the caller run Init on it
    // straight away.
    if (controller) controller->ApplyTemplate(settings);
    return controller;
}

} // namespace qv
