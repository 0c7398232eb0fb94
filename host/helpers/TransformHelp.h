#pragma once
// Searches of the scene hierarchy, depth first in pre-order, children in order. Main thread only.
#include "engine/Object.h"
#include "engine/Transform.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class TransformHelp {
public:
    // Names compared ignoring ASCII letter case; the start itself is tried first.
    static engine::Transform* FindChildRecursive(engine::Transform* start, std::string_view name);
    // Each wanted name maps to its first match; names already in the map keep their entry.
    static void FindChildrenRecursive(engine::Transform* start, std::span<const std::string> names,
                                      std::unordered_map<std::string, engine::Transform*>& found);
    static engine::Transform* FindMainParent(engine::Transform* transform);

    // When start carries a T the search ends there: the component when name is empty or start's
    // name contains it (case-sensitive), otherwise nullptr. Otherwise the children are searched.
    template <class T> static T* FindComponentRecursive(engine::Transform* start, std::string_view name = {}) {
        if (!start) return nullptr;
        if (T* component = start->GetObject().GetComponent<T>()) {
            if (name.empty() || start->Name().find(name) != std::string::npos) return component;
            return nullptr;
        }
        for (engine::Transform* child : start->Children()) {
            if (T* found = FindComponentRecursive<T>(child, name)) return found;
        }
        return nullptr;
    }

    // Collects the topmost T of every branch: nothing below a transform carrying one is searched.
    template <class T> static void FindComponentsRecursive(engine::Transform* start, std::vector<T*>& out) {
        if (!start) return;
        if (T* component = start->GetObject().GetComponent<T>()) {
            out.push_back(component);
            return;
        }
        for (engine::Transform* child : start->Children()) FindComponentsRecursive<T>(child, out);
    }
};

} // namespace qv
