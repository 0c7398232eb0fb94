#pragma once
// The built-in base body made from its resource description (a JSON file: bones with their
// reference pose, the skinned body mesh with weights and bind poses, the UV meshes, the default
// textures, the humanoid rig, and the names of the folder's materials and blend-shape bytes). Each
// Build makes a fresh, inactive object hierarchy that owns its meshes, materials and textures, so a
// copy for an avatar is another Build. Everything read is bounded before it sizes anything.
#include "engine/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Avatar;
class Material;
class Mesh;
class Object;
class Scene;
class Texture2D;
class Transform;
}

namespace qv {

class DovinaBaseModelTemplate : public engine::Component {
public:
    static constexpr std::size_t kMaxBones = 512;
    static constexpr std::size_t kMaxVertices = 1u << 18;
    static constexpr std::size_t kMaxMeshes = 64;
    static constexpr const char* kRendererObjectName = "DovinaBody";

    // The hierarchy named after the description, inactive, under parent; null with the reason in
    // *error when the resource is missing or malformed.
    static engine::Object* Build(engine::Scene& scene, const std::string& resourcePath, engine::Transform* parent = nullptr,
                                 std::string* error = nullptr);

    // What the hierarchy owns, kept here so it goes with the object.
    std::vector<std::shared_ptr<engine::Mesh>> meshes;      // the body mesh first, then the UV meshes
    std::vector<std::shared_ptr<engine::Material>> materials; // in the description's order
    std::vector<std::shared_ptr<engine::Texture2D>> textures;
    std::shared_ptr<const engine::Avatar> avatar;
};

} // namespace qv
