#pragma once
// The engine objects an asset archive holds, made from its assets:
//   "object" (JSON): {"name", "components", "children"}: a hierarchy of nodes, each {"name",
//     "position" [3], "rotation" [x y z w], "scale" [3], "active", "components", "children"}.
//     Components: {"type": "LightingDataContainer", "lightProbe"} (the root's),
//     {"type": "SkinnedMeshRenderer", "mesh": mesh asset, "materials": [material assets],
//     "rootBone": node name} (its bones are the mesh's bone names, found among the nodes), and
//     components of other types, kept as they are for the layers that know them.
//   "mesh" (engine/ArchiveMesh.h), "material" (JSON: {"name", "shader", "colors": {property:
//     [r g b a]}, "textures": {property: texture asset}}), "png" and "texture" (raw pixels:
//     "QVTextur" u32 width, u32 height, u8 format (RGBA32 or ARGB32), width x height x 4 bytes),
//   "clip" (animation clip JSON).
// Assets come from outside: counts, depths and references are checked, and a damaged one is
// refused with an AssetArchiveError. Objects are kept in the archive's loaded-object registry,
// so they leave with it when it is unloaded with its objects.
#include "engine/AnimationClip.h"
#include "engine/ArchiveMesh.h"
#include "engine/AssetArchive.h"
#include "engine/Json.h"
#include "engine/LightProbes.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Material;
class Object;
class Scene;
class Texture2D;
class Transform;

struct ArchiveNode {
    std::string name;
    int parent = -1;  // an earlier node; -1 for the root
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    Vector3 scale{1, 1, 1};
    bool active = true;
    // A skinned renderer when set.
    std::shared_ptr<ArchiveMesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    std::string rootBone;
    // Components of types the engine does not make.
    std::vector<Json> components;
};

// An object stored in an archive, with the data components it carries.
class ArchiveObject {
public:
    std::string name;
    std::shared_ptr<LightingDataContainer> lightingData;
    // The root first, every node after its parent.
    std::vector<ArchiveNode> nodes;
    // What the materials and components name, kept while the object is.
    std::vector<std::shared_ptr<Texture2D>> textures;

    // Null when it has none.
    const LightingDataContainer* GetLightingDataContainer() const { return lightingData.get(); }
};

struct ArchiveLoadedAsset {
    std::string name;
    std::shared_ptr<ArchiveObject> object;  // "object" assets
    std::shared_ptr<AnimationClip> clip;    // "clip" assets
};

class ArchiveObjects {
public:
    static constexpr std::size_t kMaxNodes = 4096;
    static constexpr int kMaxDepth = 64;
    static constexpr std::uint32_t kMaxTextureSide = 4096;

    // Every object and clip of the archive, in archive order; assets of other types and ones that
    // do not parse (logged) are left out.
    static std::vector<ArchiveLoadedAsset> LoadAllAssets(AssetArchive& archive);
    // The object of an "object" asset, made once and registered; throws AssetArchiveError for a
    // missing or damaged asset or one it names.
    static std::shared_ptr<ArchiveObject> LoadObject(AssetArchive& archive, const std::string& name);
    // A "png" or "texture" asset as a readable texture, made once and registered; throws like LoadObject.
    static std::shared_ptr<Texture2D> LoadTexture(AssetArchive& archive, const std::string& name);
    static std::shared_ptr<Material> LoadMaterial(AssetArchive& archive, const std::string& name);

    // The raw texture layout above, for writers.
    static constexpr char kTextureMagic[8] = {'Q', 'V', 'T', 'e', 'x', 't', 'u', 'r'};
    static std::vector<std::uint8_t> WriteRawTexture(const Texture2D& texture);

    using ComponentMaker = std::function<void(Object&, const Json&)>;
    // The hierarchy as scene objects under the parent, renderers bound to their bones; components
    // of other types go to the maker. The renderers borrow the object's meshes and materials:
    // the object must outlive what is made.
    static Object* Instantiate(Scene& scene, const ArchiveObject& object, Transform* parent, const ComponentMaker& otherComponent = {});
};

} // namespace engine
