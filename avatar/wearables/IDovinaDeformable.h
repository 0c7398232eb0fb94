#pragma once
// What the avatar context and its customizers use of a worn item bound to the body: its property,
// the asset path it was made from, its parts, colours, deformation list and modifiers, and its
// disposal. Worn items implement it; DovinaContextParts makes them by kind.
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "engine/Color.h"

#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace qv {

class IDovinaModifierContext;

class IDovinaDeformable {
public:
    // The worn-item kinds the customizers make; hair and glasses are headwear.
    enum class Kind { Cloth, Headwear, Hair, Glasses };

    virtual ~IDovinaDeformable() = default;
    virtual Kind WornKind() const = 0;
    bool IsHeadwear() const { return WornKind() != Kind::Cloth; }
    virtual DovinaPropertyFlag PropertyFlag() const = 0;
    // A later part of a multi-part item; the main part lists them.
    virtual bool IsChild() const = 0;
    // The asset path the item was made from.
    virtual const std::string& Description() const = 0;
    // The object the item is bound to (the instance part); null once gone.
    virtual engine::Object* Owner() const = 0;
    virtual bool NeedClonedMaterials() const = 0;
    virtual void ChangeColor(const engine::Color& color) = 0;
    virtual void ChangeDependencyColor(DovinaPropertyFlag flag, const engine::Color& color) = 0;
    // The item's deformation list, or null.
    virtual std::vector<DovinaMetadata::DeformationItem>* Deformations() = 0;
    virtual void ApplyModifier(IDovinaModifierContext& modifierContext) = 0;
    virtual bool NeedBakedModifier() const = 0;
    virtual void ApplyBakedModifier(IDovinaModifierContext& modifierContext) = 0;
    virtual void SetParticleSystemsDisabled(bool disabled) = 0;
    // Removes the item from its context and destroys its instance (the main part: with its parts).
    virtual void Dispose() = 0;
};

} // namespace qv
