#pragma once
// What a worn part reads of the avatar it is worn by; the avatar context implements it.
#include "avatarclient/metadata/DovinaPropertyFlag.h"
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
class IDovinaLODContext;

class IDovinaWearableContext {
public:
    virtual ~IDovinaWearableContext() = default;
    virtual engine::SkinnedMeshRenderer* BodyRenderer() = 0;
    // The renderer the avatar is drawn with: the combined one, else the body's.
    virtual engine::SkinnedMeshRenderer* ShownRenderer() = 0;
    virtual std::vector<engine::Transform*> Bones() = 0;
    virtual engine::Transform* RootBone() = 0;
    // The avatar context's own transform ("_root" of an item's expressions).
    virtual engine::Transform* ContextTransform() = 0;
    virtual const std::unordered_map<std::string, engine::Transform*>& BonesMap() = 0;
    virtual const DovinaBaseModelTables& BaseModelTables() = 0;
    // Translate, scale and bone deformations of the avatar description.
    virtual const DovinaMetadata& Metadata() = 0;
    // The body material of a "skin" slot carries a mask texture.
    virtual bool UsesBodyMaskTexture() = 0;
    // What the part's swing bones ask whether they may move; null for none.
    virtual IDovinaLODContext* SwingContext() = 0;
    // The part's materials follow the colour of another property: the context tells it of changes.
    virtual void AddColorDependency(DovinaPropertyFlag flag) = 0;
    virtual void RemoveColorDependency(DovinaPropertyFlag flag) = 0;
};

} // namespace qv
