#pragma once
// The first transform named so, depth first, the start included: how bones are found by name.
#include "engine/Transform.h"

#include <string_view>

namespace engine {

inline Transform* FindDepthFirst(Transform& t, std::string_view name) {
    if (t.Name() == name) return &t;
    for (Transform* child : t.Children()) {
        if (Transform* found = FindDepthFirst(*child, name)) return found;
    }
    return nullptr;
}

} // namespace engine
