/*
 * Stores bindings as an ordered list and searches it from the front. Most lookups go through Find
 * and differ in what they return for an unbound name.
 */
#include "animation/actors/TransformBindings.h"

namespace qv {

void TransformBindings::Add(std::string name, TransformBinding binding) {
    for (auto& [existing, value] : bindings) {
        if (existing == name) {
            // The entry keeps its position, and so its precedence in GetParentBindingName.
            value = std::move(binding);
            return;
        }
    }
    bindings.emplace_back(std::move(name), std::move(binding));
}

const TransformBinding* TransformBindings::Find(const std::string& name) const {
    for (const auto& [existing, value] : bindings) {
        // The pointer goes into the vector, so a later Add that grows it leaves the pointer
        // dangling.
        if (existing == name) return &value;
    }
    return nullptr;
}

std::vector<std::string> TransformBindings::GetBoundNames(const std::string& name) const {
    const TransformBinding* binding = Find(name);
    // An unbound name stands for itself, whereas a binding without targets gives an empty list.
    if (binding == nullptr) return {name};
    std::vector<std::string> names;
    names.reserve(binding->bindingData.size());
    for (const BindingData& data : binding->bindingData) names.push_back(data.transformName);
    return names;
}

BindingType TransformBindings::GetBindingType(const std::string& name) const {
    const TransformBinding* binding = Find(name);
    return binding != nullptr ? binding->bindingType : BindingType::None;
}

IAnimationChannel::KeyMapper TransformBindings::GetKeyMapper(const std::string& name) const {
    const TransformBinding* binding = Find(name);
    if (binding == nullptr) return [](const engine::Vector3& v) { return v; };
    // This mapper may be empty, so test it before calling.
    return binding->mapKey;
}

std::string TransformBindings::GetParentBindingName(const std::string& childTransformName) const {
    for (const auto& [name, binding] : bindings) {
        for (const BindingData& data : binding.bindingData) {
            // If A targets x and y and B also targets y, y yields A.
            if (data.transformName == childTransformName) return name;
        }
    }
    return {};
}

std::vector<BindingData> TransformBindings::GetBoundTransforms(const std::string& name) const {
    const TransformBinding* binding = Find(name);
    return binding != nullptr ? binding->bindingData : std::vector<BindingData>{};
}

} // namespace qv
