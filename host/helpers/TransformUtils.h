#pragma once
// Exact-name searches over a transform and everything below it, depth first in pre-order.
#include "engine/Transform.h"

#include <string_view>
#include <vector>

namespace qv {

class TransformUtils {
public:
    // Case-sensitive; the start itself is tried first.
    static engine::Transform* GetChildRecursive(std::string_view name, engine::Transform& transform);
    // Appends every transform whose name contains one of the character mesh part names.
    static std::vector<engine::Transform*>& GetMeshTransformsRecursive(engine::Transform& transform,
                                                                       std::vector<engine::Transform*>& list);
    static std::vector<engine::Transform*>& GetTransformHierarchy(engine::Transform& transform,
                                                                  std::vector<engine::Transform*>& list);
};

} // namespace qv
