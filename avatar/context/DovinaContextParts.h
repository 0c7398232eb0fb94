#pragma once
// Where an avatar context gets its parts: the modifier context, the texture customizer and the worn
// items of each kind. The one place that names their classes, so a context can be built and
// tested before all of them exist: without a modifier context or texture customizer the context
// skips what they do. Worn items are DovinaWornPart components driving the deforming kinds.
#include "avatar/wearables/IDovinaDeformable.h"
#include "avatar/wearables/WearableTarget.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace qv {

class DovinaContext;
class IDovinaModifierContext;
class IDovinaTextureCustomizer;

class DovinaContextParts {
public:
    static std::unique_ptr<IDovinaModifierContext> CreateModifierContext(DovinaContext& context);
    static std::unique_ptr<IDovinaTextureCustomizer> CreateTextureCustomizer(DovinaContext& context);
    // A worn item of the kind on the instance part owner, bound to the context (which it joins);
    // mainPart is null for the main part, else the main part it belongs to.
    static IDovinaDeformable* CreateWornItem(IDovinaDeformable::Kind kind, DovinaContext& context, engine::Object& owner,
                                             DovinaPropertyFlag property, const std::string& description, engine::Object* templatePart,
                                             IDovinaDeformable* mainPart);
    // The parts of an instance to make worn items of, as the worn parts find them.
    static std::vector<WearableTarget> GetWearableTargets(engine::Object& instance, engine::Object* templateRoot);
};

} // namespace qv
