#pragma once
// The face-rig bindings of one character kind: each face-rig name maps to the transforms of the
// actual face that play it. Lookups are by exact name; the table is filled once, at construction
// of the concrete kind.
#include "animation/IAnimationChannel.h"
#include "animation/actors/TransformBinding.h"
#include "staging/QCDCharacterType.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

class TransformBindings {
public:
    virtual ~TransformBindings() = default;

    QCDCharacterType characterType = QCDCharacterType::Quorvane;

    // Whether the face's blend shape or bone of this name gets a handle.
    virtual bool ShouldBind(const std::string& name) const = 0;

    bool HasBinding(const std::string& name) const { return Find(name) != nullptr; }
    // Every target's name, in order; the name itself when unbound.
    std::vector<std::string> GetBoundNames(const std::string& name) const;
    BindingType GetBindingType(const std::string& name) const;
    // The binding's mapper (possibly empty); an identity mapper when unbound.
    IAnimationChannel::KeyMapper GetKeyMapper(const std::string& name) const;
    // The face-rig name of the first binding, in insertion order, that targets the name; empty
    // when none does.
    std::string GetParentBindingName(const std::string& childTransformName) const;
    // Empty when unbound.
    std::vector<BindingData> GetBoundTransforms(const std::string& name) const;

    // In insertion order.
    const std::vector<std::pair<std::string, TransformBinding>>& Bindings() const { return bindings; }

protected:
    // Replaces a binding of the same name in place.
    void Add(std::string name, TransformBinding binding);
    const TransformBinding* Find(const std::string& name) const;

    std::vector<std::pair<std::string, TransformBinding>> bindings;
};

} // namespace qv
