#pragma once
// Scene-object helpers of the kit: children found by name (ignoring case), the mesh of an object,
// layers set down a hierarchy, a destroyed handle, and the asset-dependency components that tie an
// asset result's lifetime to an object. Main thread only.
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "engine/Ref.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Mesh;
class Object;
class Texture;
class Transform;
}

namespace qv {

class DovinaAssetDependency;

class SceneObjectExtensions {
public:
    // The first transform, depth first over the object and its active descendants, whose name is
    // name ignoring case; std::logic_error when there is none.
    static engine::Transform& GetComponentInChildren(engine::Object& sceneObject, std::string_view name);
    // Those whose names end, or start, with name ignoring case, in the same order.
    static std::vector<engine::Transform*> GetComponentInChildrensEndsWith(engine::Object& sceneObject, std::string_view name);
    static std::vector<engine::Transform*> GetComponentInChildrensStartsWith(engine::Object& sceneObject, std::string_view name);
    // The first of GetComponentInChildrensEndsWith; std::logic_error when there is none.
    static engine::Transform& GetComponentInChildrenEndsWith(engine::Object& sceneObject, std::string_view name);

    // The shared mesh of the first plain mesh component on the object or its active descendants,
    // else of the first skinned renderer there; null without either.
    static engine::Mesh* GetMesh(engine::Object& target);
    // On the object's own plain mesh component, else its own skinned renderer.
    static void SetMesh(engine::Object& target, engine::Mesh* mesh);

    // The object's layer, then its children's in child order, inactive ones included; with
    // changeOnlyDefaultLayer only objects on layer 0 change, and the walk goes on below the others.
    static void ChangeLayersRecursively(engine::Transform& trans, int layer, bool changeOnlyDefaultLayer = false);
    // A name that names no layer gives layer 0.
    static void ChangeLayersRecursively(engine::Transform& trans, std::string_view name, bool changeOnlyDefaultLayer = false);

    // A handle that was set and whose object is gone.
    static bool IsDestroyed(const engine::Ref<engine::Object>& sceneObject);

    // A new dependency component holding the result (the caller's reference, released once when
    // the component goes); null, and nothing added, for no result.
    static DovinaAssetDependency* AddAssetDependency(engine::Object& sceneObject, const DovinaAssetRequest::Result& asset);
    // The texture wrapped in a new releasable result: destroying the component destroys it.
    static DovinaAssetDependency* AddAssetDependency(engine::Object& sceneObject, std::unique_ptr<engine::Texture> texture);
    // Every dependency component of the object itself goes after delay seconds (0 or less: now),
    // each releasing its result.
    static void RemoveAllAssetDependency(engine::Object& sceneObject, float delay);
};

} // namespace qv
