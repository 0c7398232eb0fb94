/*
 * Walks a transform tree recursively, either stopping at the first exact name or collecting
 * transforms into a list the caller owns. The collecting functions append without clearing and
 * return that same list, so results of several calls add up.
 */
#include "host/helpers/TransformUtils.h"

namespace qv {

engine::Transform* TransformUtils::GetChildRecursive(std::string_view name, engine::Transform& transform) {
    if (transform.Name() == name) return &transform;
    for (engine::Transform* child : transform.Children()) {
        if (engine::Transform* found = GetChildRecursive(name, *child)) return found;
    }
    return nullptr;
}

std::vector<engine::Transform*>& TransformUtils::GetMeshTransformsRecursive(engine::Transform& transform,
                                                                            std::vector<engine::Transform*>& list) {
    static constexpr std::string_view parts[] = {"BaseBodyGeo", "BaseHead", "UpperTeeth", "LowerTeeth",
                                                 "Tongue",      "LeftEye",  "RightEye"};
    for (std::string_view part : parts) {
        // A case-sensitive substring test, so a prefix or suffix around the part name still
        // matches.
        if (transform.Name().find(part) != std::string::npos) {
            list.push_back(&transform);
            // Stops at the first part found, so a name containing two parts is listed once.
            break;
        }
    }
    // The search goes on below a match, so nested mesh parts are collected too.
    for (engine::Transform* child : transform.Children()) GetMeshTransformsRecursive(*child, list);
    return list;
}

std::vector<engine::Transform*>& TransformUtils::GetTransformHierarchy(engine::Transform& transform,
                                                                       std::vector<engine::Transform*>& list) {
    list.push_back(&transform);
    for (engine::Transform* child : transform.Children()) GetTransformHierarchy(*child, list);
    return list;
}

} // namespace qv
