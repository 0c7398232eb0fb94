#pragma once
// The binding of one worn item's part to its avatar: the root of the worn-item classes. This one
// deforms nothing; wearables contribute to the modifier context on every avatar update.
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "engine/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace qv {

class DovinaModifierContext;

class DovinaDeformable {
public:
    virtual ~DovinaDeformable() = default;

    virtual void Dispose() {}
    virtual bool NeedClonedMesh() const { return false; }
    virtual bool NeedBakedModifier() const { return false; }
    virtual bool NeedClonedMaterials() const { return false; }
    virtual void ApplyModifier(DovinaModifierContext&) {}
    virtual void ApplyBakedModifier(DovinaModifierContext&) {}

    std::string Description;
    DovinaPropertyFlag propertyFlag = DovinaPropertyFlag::None;
    engine::Ref<engine::Object> owner;
    bool isChild = false;
};

} // namespace qv
