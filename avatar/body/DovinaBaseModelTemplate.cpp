/*
 * Builds an inactive avatar body in a scene from a JSON description and the materials and images
 * stored under the same resource path. Build makes the root and BuildInto fills it in a fixed
 * order: bones, body mesh, further meshes, materials, textures, renderer, blend shapes and rig.
 * The small readers at the top check the JSON and throw on bad input; Build catches that, destroys
 * the half-made root and reports the reason. The template component on the root shares ownership
 * of the meshes, materials and textures, because renderers and materials are handed bare pointers
 * to them.
 */
#include "avatar/body/DovinaBaseModelTemplate.h"

#include "avatar/files/DovinaExtraValue.h"
#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <stdexcept>

namespace qv {
namespace {

using engine::Json;

// Turns an absent key, or a parent that is not an object, into an exception naming the key, which
// ends up in Build's error text. The result refers into the given JSON, so that must stay alive
// while it is used.
const Json& Member(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) throw std::runtime_error(std::string("no \"") + key + "\"");
    return object.at(key);
}

float Number(const Json& value) {
    if (!value.is_number()) throw std::runtime_error("a value is not a number");
    return value.get<float>();
}

// Bounded flat number lists read as groups of `width`.
std::vector<float> Floats(const Json& value, std::size_t width, std::size_t maxGroups) {
    // The length must be a multiple of width and hold at most maxGroups groups: with width 3, six
    // numbers make two groups, while seven leave a remainder of 1 and throw.
    if (!value.is_array() || value.size() % width != 0 || value.size() / width > maxGroups) throw std::runtime_error("a list of numbers is malformed");
    std::vector<float> out;
    out.reserve(value.size());
    for (const auto& v : value) out.push_back(Number(v));
    return out;
}

std::vector<engine::Vector3> Vectors3(const Json& value) {
    const auto f = Floats(value, 3, DovinaBaseModelTemplate::kMaxVertices);
    std::vector<engine::Vector3> out;
    // Floats has already checked for whole threes, so i + 2 stays inside the list.
    for (std::size_t i = 0; i < f.size(); i += 3) out.push_back({f[i], f[i + 1], f[i + 2]});
    return out;
}

std::vector<engine::Vector2> Vectors2(const Json& value) {
    const auto f = Floats(value, 2, DovinaBaseModelTemplate::kMaxVertices);
    std::vector<engine::Vector2> out;
    for (std::size_t i = 0; i < f.size(); i += 2) out.push_back({f[i], f[i + 1]});
    return out;
}

std::vector<std::uint32_t> Indexes(const Json& value, std::size_t limit) {
    if (!value.is_array() || value.size() > DovinaBaseModelTemplate::kMaxVertices * 8) throw std::runtime_error("an index list is malformed");
    std::vector<std::uint32_t> out;
    out.reserve(value.size());
    for (const auto& v : value) {
        // Accepts whole numbers from 0 up to limit - 1: for a mesh of 4 vertices, 3 passes and 4
        // throws. The sign is tested before the cast to an unsigned type, which would turn -1 into
        // a huge number.
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || static_cast<std::size_t>(v.get<std::int64_t>()) >= limit) {
            throw std::runtime_error("an index is out of range");
        }
        out.push_back(v.get<std::uint32_t>());
    }
    return out;
}

// Builds a mesh from its description. Vertices, texture coordinates and triangles are required and
// normals are optional; a per-vertex list must match the vertex count, and triangles may only
// refer to vertices that exist.
std::shared_ptr<engine::Mesh> MeshFrom(const Json& description) {
    const Json& name = Member(description, "name");
    if (!name.is_string()) throw std::runtime_error("a mesh has no name");
    auto mesh = std::make_shared<engine::Mesh>(name.get<std::string>());
    auto vertices = Vectors3(Member(description, "vertices"));
    // Taken now because the vertices are moved into the mesh below, while later checks still need
    // their number.
    const std::size_t count = vertices.size();
    if (description.contains("normals")) {
        auto normals = Vectors3(description["normals"]);
        if (normals.size() != count) throw std::runtime_error("normals and vertices differ in number");
        mesh->SetVertices(std::move(vertices));
        mesh->SetNormals(std::move(normals));
    } else {
        mesh->SetVertices(std::move(vertices));
    }
    auto uv = Vectors2(Member(description, "uv"));
    if (uv.size() != count) throw std::runtime_error("texture coordinates and vertices differ in number");
    mesh->SetUv(std::move(uv));
    // One triangle list, or one per sub-mesh.
    const Json& triangleLists = Member(description, "triangles");
    // The first element decides the form: [0,1,2] is one list for sub-mesh 0, while
    // [[0,1,2],[2,3,0]] fills sub-meshes 0 and 1. An empty array counts as a single empty list,
    // and a value that is no array is refused by Indexes.
    const bool several = triangleLists.is_array() && !triangleLists.empty() && triangleLists.front().is_array();
    if (several && triangleLists.size() > DovinaBaseModelTemplate::kMaxMeshes) throw std::runtime_error("a mesh has too many sub-meshes");
    const std::size_t lists = several ? triangleLists.size() : 1;
    for (std::size_t i = 0; i < lists; ++i) {
        auto triangles = Indexes(several ? triangleLists[i] : triangleLists, count);
        // Each triangle takes three indexes, so a list of 8 would end in an incomplete one and is
        // refused.
        if (triangles.size() % 3 != 0) throw std::runtime_error("a triangle list is not in threes");
        mesh->SetTriangles(std::move(triangles), static_cast<int>(i));
    }
    return mesh;
}

// A picture of the folder ("image", a plain file name) or one colour.
std::unique_ptr<engine::Texture2D> DefaultTexture(const Json& description, const std::string& folder) {
    // Starts as a 4 by 4 texture; an image is loaded into it, and a plain colour fills its 16
    // pixels.
    auto texture = std::make_unique<engine::Texture2D>(4, 4, engine::TextureFormat::RGBA32, false);
    texture->SetName(Member(description, "name").get<std::string>());
    if (description.contains("image")) {
        const Json& image = description["image"];
        // The name is joined to the folder below, so a separator or ".." would make the path point
        // somewhere else.
        if (!image.is_string() || image.get<std::string>().empty() || image.get<std::string>().find_first_of("/\\") != std::string::npos ||
            image.get<std::string>().find("..") != std::string::npos) {
            throw std::runtime_error("a texture's image is not a plain name");
        }
        const auto bytes = engine::Resources::LoadBytes(folder + "/" + image.get<std::string>());
        if (!bytes || !texture->LoadImage(*bytes)) throw std::runtime_error("the image " + image.get<std::string>() + " did not load");
        return texture;
    }
    const auto c = Floats(Member(description, "color"), 4, 1);
    texture->SetPixels(std::vector<engine::Color>(16, engine::Color{c[0], c[1], c[2], c[3]}));
    texture->Apply(false, false);
    return texture;
}

// Fills the root step by step and throws at the first bad entry, leaving what was made so far for
// Build to remove. Later steps rely on earlier ones: the body mesh checks its indexes against the
// bones, textures look up loaded materials, and the renderer needs all three.
void BuildInto(engine::Scene& scene, engine::Object& root, DovinaBaseModelTemplate& owned, const std::string& folder, const Json& d) {
    // Bones, each below an earlier one (or the root).
    const Json& boneList = Member(d, "bones");
    if (!boneList.is_array() || boneList.empty() || boneList.size() > DovinaBaseModelTemplate::kMaxBones) throw std::runtime_error("the bone list is malformed");
    std::vector<engine::Transform*> bones;
    for (const auto& b : boneList) {
        const Json& parent = Member(b, "parent");
        // Only -1, for the root, or the index of a bone already made is allowed, so a parent's
        // transform exists when its child is created and no cycle can form. The third bone, for
        // example, may name -1, 0 or 1.
        if (!parent.is_number_integer() || parent.get<std::int64_t>() < -1 || parent.get<std::int64_t>() >= static_cast<std::int64_t>(bones.size())) {
            throw std::runtime_error("a bone's parent does not come before it");
        }
        const auto p = parent.get<std::int64_t>();
        engine::Transform* parentTransform = p < 0 ? &root.GetTransform() : bones[static_cast<std::size_t>(p)];
        engine::Object* bone = scene.CreateObject(Member(b, "name").get<std::string>(), parentTransform);
        const auto pos = Floats(Member(b, "position"), 3, 1);
        const auto rot = Floats(Member(b, "rotation"), 4, 1);
        bone->GetTransform().SetLocalPosition({pos[0], pos[1], pos[2]});
        // Normalised because numbers written in text seldom give a quaternion of exactly unit
        // length.
        bone->GetTransform().SetLocalRotation(engine::Quaternion{rot[0], rot[1], rot[2], rot[3]}.Normalized());
        bones.push_back(&bone->GetTransform());
    }

    // The body mesh, skinned one bone per vertex.
    const Json& bodyDescription = Member(d, "body");
    auto body = MeshFrom(bodyDescription);
    // The limit is the number of bones, so each vertex refers to a bone that was created above.
    const auto boneIndexes = Indexes(Member(bodyDescription, "boneIndexes"), bones.size());
    if (boneIndexes.size() != static_cast<std::size_t>(body->VertexCount())) throw std::runtime_error("bone indexes and vertices differ in number");
    std::vector<engine::BoneWeight> weights;
    // The first slot carries the full weight of 1; the other three weigh nothing, so their bone
    // index 0 has no effect.
    for (auto index : boneIndexes) weights.push_back({1.0f, 0.0f, 0.0f, 0.0f, static_cast<int>(index), 0, 0, 0});
    body->SetBoneWeights(std::move(weights));
    const Json& bindposeList = Member(bodyDescription, "bindposes");
    // Bind poses are matched to bones by position, so there must be one per bone in the same
    // order.
    if (!bindposeList.is_array() || bindposeList.size() != bones.size()) throw std::runtime_error("bind poses and bones differ in number");
    std::vector<engine::Matrix4x4> bindposes;
    for (const auto& row : bindposeList) {
        const auto f = Floats(row, 16, 1);
        engine::Matrix4x4 m;
        for (std::size_t i = 0; i < 16; ++i) m.m[i] = f[i];
        bindposes.push_back(m);
    }
    body->SetBindposes(std::move(bindposes));
    // The body is the first entry in owned.meshes; the meshes of the next list follow it and are
    // only stored, not put on a renderer here.
    owned.meshes.push_back(body);

    const Json& meshList = Member(d, "meshes");
    if (!meshList.is_array() || meshList.size() > DovinaBaseModelTemplate::kMaxMeshes) throw std::runtime_error("the mesh list is malformed");
    for (const auto& m : meshList) owned.meshes.push_back(MeshFrom(m));

    // The folder's materials, then the default textures set on them.
    const Json& materialList = Member(d, "materials");
    if (!materialList.is_array() || materialList.size() > DovinaBaseModelTemplate::kMaxMeshes) throw std::runtime_error("the material list is malformed");
    std::vector<engine::Material*> shared;
    for (const auto& name : materialList) {
        // Stricter than the check on image names: any dot is refused as well, so the description
        // gives a material without a file extension.
        if (!name.is_string() || name.get<std::string>().find_first_of("/\\.") != std::string::npos) throw std::runtime_error("a material name is not plain");
        auto material = engine::Material::Load(folder + "/" + name.get<std::string>());
        if (!material) throw std::runtime_error("the material " + name.get<std::string>() + " did not load");
        // The texture step finds its material by this name, so it has to be the name used in the
        // description.
        material->SetName(name.get<std::string>());
        owned.materials.push_back(material);
        // Keeps the order of the description, which becomes the order of the renderer's materials.
        shared.push_back(material.get());
    }
    const Json& textureList = Member(d, "textures");
    if (!textureList.is_array() || textureList.size() > DovinaBaseModelTemplate::kMaxMeshes) throw std::runtime_error("the texture list is malformed");
    for (const auto& t : textureList) {
        const std::string materialName = Member(t, "material").get<std::string>();
        engine::Material* target = nullptr;
        for (auto& material : owned.materials) {
            // The search runs to the end, so if a name is listed twice the later material gets the
            // texture.
            if (material->Name() == materialName) target = material.get();
        }
        if (target == nullptr) throw std::runtime_error("a texture names no material");
        std::shared_ptr<engine::Texture2D> texture = DefaultTexture(t, folder);
        target->SetTexture(Member(t, "property").get<std::string>(), texture.get());
        // The material was given a bare pointer; the shared pointer stored here keeps the texture
        // alive. Moving it does not move the texture itself.
        owned.textures.push_back(std::move(texture));
    }

    engine::Object* rendererObject = scene.CreateObject(DovinaBaseModelTemplate::kRendererObjectName, &root.GetTransform());
    auto* renderer = rendererObject->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(body.get());
    // The same order as in the description, which the vertex bone indexes and the bind poses both
    // count on.
    renderer->SetBones(bones);
    // The list was checked not to be empty, so there is a first bone to take.
    renderer->SetRootBone(bones.front());
    renderer->SetSharedMaterials(shared);

    // The face's blend shapes, packed in a sprite as worn bodies carry them.
    const Json& blendShapes = Member(d, "blendShapes");
    if (!blendShapes.is_string()) throw std::runtime_error("the blend shapes are not named");
    // This path is used as written, unlike images and materials, which are looked up below the
    // description's folder.
    auto bytes = engine::Resources::LoadBytes(blendShapes.get<std::string>());
    if (!bytes) throw std::runtime_error("the blend shapes " + blendShapes.get<std::string>() + " are missing");
    std::shared_ptr<engine::Texture2D> sprite = DovinaExtraValue::EncodeToSprite(*bytes);
    auto* spriteComponent = root.AddComponent<DovinaSpriteComponent>();
    spriteComponent->spriteName = "DovinaBlendShape";
    spriteComponent->texture = sprite.get();
    spriteComponent->SetEnabled(false);
    // The component above holds a bare pointer, so the sprite's texture is kept with the default
    // textures.
    owned.textures.push_back(std::move(sprite));

    auto avatar = engine::Avatar::FromJson(Member(d, "avatar"));
    // A rig that parses but is not valid is refused as well, before an Animator is added for it.
    if (!avatar || !avatar->IsValid()) throw std::runtime_error("the humanoid rig is malformed");
    owned.avatar = avatar;
    root.AddComponent<engine::Animator>()->SetAvatar(avatar);
}

} // namespace

// Returns the finished root, or null with the reason in error if one was passed. The resource path
// serves twice: as the JSON to load and as the folder for images and materials.
engine::Object* DovinaBaseModelTemplate::Build(engine::Scene& scene, const std::string& resourcePath, engine::Transform* parent, std::string* error) {
    auto fail = [&](const std::string& why) -> engine::Object* {
        if (error) *error = "the base model " + resourcePath + ": " + why;
        return nullptr;
    };
    auto json = engine::Resources::LoadJson(resourcePath);
    if (!json) return fail("missing or not JSON");
    // A missing or non-text name falls back to the default. So does JSON that is no object, which
    // then fails at the first Member call in BuildInto.
    const std::string name = json->is_object() && (*json)["name"].is_string() ? (*json)["name"].get<std::string>() : std::string("DovinaBaseModel");
    engine::Object* root = scene.CreateObject(name, parent);
    // Nothing here switches the root on again, so the caller receives an inactive object.
    root->SetActive(false);
    // Added before the build starts, so each mesh, material and texture has an owner as soon as it
    // is stored.
    auto* owned = root->AddComponent<DovinaBaseModelTemplate>();
    try {
        BuildInto(scene, *root, *owned, resourcePath, *json);
    } catch (const std::exception& e) {
        // The bones and the renderer object were created below the root, so destroying it clears
        // away the whole partial body.
        scene.DestroyImmediate(root);
        return fail(e.what());
    }
    return root;
}

} // namespace qv
