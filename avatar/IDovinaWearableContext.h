#pragma once
// What a worn part reads of the avatar it is worn by; the avatar context implements it.
#include "engine/Vector3.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class DovinaBaseModelTables;
class DovinaMetadata;

class IDovinaWearableContext {
public:
    virtual ~IDovinaWearableContext() = default;
    virtual engine::SkinnedMeshRenderer* BodyRenderer() = 0;
    virtual std::vector<engine::Transform*> Bones() = 0;
    virtual engine::Transform* RootBone() = 0;
    // The avatar context's own transform ("_root" of an item's expressions).
    virtual engine::Transform* ContextTransform() = 0;
    virtual const std::unordered_map<std::string, engine::Transform*>& BonesMap() = 0;
    virtual const DovinaBaseModelTables& BaseModelTables() = 0;
    // Translate, scale and bone deformations of the avatar description.
    virtual const DovinaMetadata& Metadata() = 0;
};

} // namespace qv
