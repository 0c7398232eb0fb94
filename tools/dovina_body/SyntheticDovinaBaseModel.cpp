/*
 * Turns the generated body and the default humanoid rig into a map from resource path to file
 * contents; nothing is written to disk here. Files first rebuilds the skeleton in a scratch scene,
 * since skin weights and bind poses need the bones' world places, then gathers bones, mesh, makeup
 * regions and rig into one JSON description. The helpers before it round and flatten values for
 * that JSON. Bone numbers follow body.boneNames and vertex numbers follow the generated mesh, and
 * the binary files count vertices the same way, so neither order may change in one place alone.
 */
#include "tools/dovina_body/SyntheticDovinaBaseModel.h"

#include "avatar/motion/DovinaCustomAvatarBuilder.h"
#include "engine/Json.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"
#include "tools/dovina_body/SyntheticDovinaFace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {
namespace {

// Six decimals. Adding 0.0 turns a negative zero into a plain one: -0.0000001 rounds to -0.0 and
// would otherwise be written with its sign.
double Round(float v) { return std::round(static_cast<double>(v) * 1e6) / 1e6 + 0.0; }

engine::Json Vec(const engine::Vector3& v) { return engine::Json::array({Round(v.x), Round(v.y), Round(v.z)}); }

engine::Json Quat(const engine::Quaternion& q) { return engine::Json::array({Round(q.x), Round(q.y), Round(q.z), Round(q.w)}); }

// Vertex i takes entries 3i to 3i + 2 of the flat list; the Vector2 overload below gives 2i and 2i
// + 1.
engine::Json Flat(const std::vector<engine::Vector3>& values) {
    engine::Json out = engine::Json::array();
    for (const auto& v : values) {
        out.push_back(Round(v.x));
        out.push_back(Round(v.y));
        out.push_back(Round(v.z));
    }
    return out;
}

engine::Json Flat(const std::vector<engine::Vector2>& values) {
    engine::Json out = engine::Json::array();
    for (const auto& v : values) {
        out.push_back(Round(v.x));
        out.push_back(Round(v.y));
    }
    return out;
}

// A makeup layer's region: its strips of the body's texture as a mesh in the mixer's target
// (-1 to 1 over the texture), the layer's picture laid along each strip.
engine::Json UVMesh(const std::string& name, const std::vector<SyntheticDovinaFace::Strip>& strips) {
    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector2> uv;
    std::vector<std::uint32_t> triangles;
    for (const auto& strip : strips) {
        const auto first = static_cast<std::uint32_t>(vertices.size());
        const std::size_t n = strip.first.size();
        for (std::size_t i = 0; i < n; ++i) {
            // A strip of a single point gets 0 here instead of dividing by zero. The second edge
            // is read by the first one's length, so it must have at least as many points.
            const float along = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            vertices.push_back({2.0f * strip.first[i].x - 1.0f, 2.0f * strip.first[i].y - 1.0f, 0.0f});
            vertices.push_back({2.0f * strip.second[i].x - 1.0f, 2.0f * strip.second[i].y - 1.0f, 0.0f});
            uv.push_back({along, 0.0f});
            uv.push_back({along, 1.0f});
        }
        // Written as i + 1 < n because n is unsigned: n - 1 would wrap for an empty strip. Point i
        // owns vertices first + 2i and first + 2i + 1, so three points from first = 0 give 0 1 2,
        // 2 1 3, 2 3 4 and 4 3 5.
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            const std::uint32_t a = first + 2 * i;
            triangles.insert(triangles.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
        }
    }
    return {{"name", name}, {"vertices", Flat(vertices)}, {"uv", Flat(uv)}, {"triangles", triangles}};
}

std::string Material(const char* name, const char* shader) {
    return engine::Json{{"name", name}, {"shader", shader}, {"colors", {{"_Color", {1, 1, 1, 1}}}}}.dump(1) + "\n";
}

} // namespace

std::map<std::string, std::string> SyntheticDovinaBaseModel::Files() {
    const SyntheticDovinaBody body = SyntheticDovinaBody::Make();
    const engine::HumanDescription rig = DovinaCustomAvatarBuilder::CreateDefaultHumanDescription();
    // Hands out pointers into rig.skeleton, which hold because rig is const; null means the rig
    // has no such bone.
    auto restOf = [&](const std::string& name) -> const engine::SkeletonBone* {
        for (const auto& bone : rig.skeleton) {
            if (bone.name == name) return &bone;
        }
        return nullptr;
    };

    // The skeleton in a scratch scene, to place the mesh's weights and bind poses.
    engine::Scene scene;
    engine::Object* root = scene.CreateObject("DovinaBaseModel");
    std::vector<engine::Transform*> bones;
    engine::Json boneList = engine::Json::array();
    for (std::size_t i = 0; i < body.boneNames.size(); ++i) {
        const int parent = body.boneParents[i];
        // Reads bones while it is still growing, so a parent has to come before its children in
        // boneNames.
        engine::Transform* parentTransform = parent < 0 ? &root->GetTransform() : bones[static_cast<std::size_t>(parent)];
        engine::Object* bone = scene.CreateObject(body.boneNames[i], parentTransform);
        engine::Vector3 position = engine::Vector3::Zero();
        engine::Quaternion rotation = engine::Quaternion::Identity();
        // A bone the rig does not list keeps zero offset and no rotation, which puts it exactly on
        // its parent.
        if (const auto* rest = restOf(body.boneNames[i])) {
            position = rest->position;
            rotation = rest->rotation;
        }
        bone->GetTransform().SetLocalPosition(position);
        bone->GetTransform().SetLocalRotation(rotation);
        bones.push_back(&bone->GetTransform());
        boneList.push_back({{"name", body.boneNames[i]}, {"parent", parent}, {"position", Vec(position)}, {"rotation", Quat(rotation)}});
    }

    // The ring mesh stands a person's height from the root; each vertex of the trunk follows its
    // nearest bone among the trunk's, legs' and head's bones, of the arms among the arms' bones;
    // the head and all on it follow the head.
    auto isArm = [](const std::string& name) {
        // Matches any part of the name, with case: "upperArm_L_scale" counts as an arm bone
        // through "Arm".
        for (const char* part : {"shoulder", "Arm", "hand", "thumb", "index", "middle", "ring", "little"}) {
            if (name.find(part) != std::string::npos) return true;
        }
        return false;
    };
    using Part = SyntheticDovinaBody::Part;
    // MakeMesh and VertexParts each build the mesh anew; parts[v] describes vertices[v] because
    // both runs add vertices in the same order.
    auto mesh = SyntheticDovinaBody::MakeMesh();
    const auto parts = SyntheticDovinaBody::VertexParts();
    const auto& vertices = mesh->Vertices();
    const auto head = static_cast<std::size_t>(std::find(body.boneNames.begin(), body.boneNames.end(), "head") - body.boneNames.begin());
    engine::Json boneIndexes = engine::Json::array();
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        if (parts[v] != Part::Trunk && parts[v] != Part::Arm) {
            boneIndexes.push_back(head);
            continue;
        }
        std::size_t nearest = 0;
        float best = std::numeric_limits<float>::max();
        for (std::size_t b = 0; b < bones.size(); ++b) {
            // Keeps a vertex on the trunk's side from catching a nearby arm bone, and the reverse.
            if (isArm(body.boneNames[b]) != (parts[v] == Part::Arm)) continue;
            const float d = (bones[b]->Position() - vertices[v]).SqrMagnitude();
            // A later bone must be closer by more than this margin, so of several bones at the
            // same place the first in the list keeps the vertex, whatever the last digits of the
            // distances say.
            if (d < best - 1e-9f) {
                best = d;
                nearest = b;
            }
        }
        boneIndexes.push_back(nearest);
    }
    engine::Json triangles = engine::Json::array();
    // The submeshes are skin, eyes and lashes in that order, which has to match the "materials"
    // list of the model below.
    for (int i = 0; i < mesh->SubMeshCount(); ++i) triangles.push_back(mesh->GetTriangles(i));
    engine::Json bindposes = engine::Json::array();
    for (auto* bone : bones) {
        // Taken while the bones hold their reference pose: it carries a resting vertex into the
        // bone's own space.
        const engine::Matrix4x4 m = bone->WorldToLocalMatrix();
        engine::Json row = engine::Json::array();
        for (int i = 0; i < 16; ++i) row.push_back(Round(m.m[static_cast<std::size_t>(i)]));
        bindposes.push_back(row);
    }

    engine::Json human = engine::Json::array();
    for (const auto& pair : rig.human) human.push_back({{"humanName", pair.humanName}, {"boneName", pair.boneName}});
    engine::Json skeleton = engine::Json::array();
    for (const auto& bone : rig.skeleton) {
        skeleton.push_back({{"name", bone.name}, {"position", Vec(bone.position)}, {"rotation", Quat(bone.rotation)}, {"scale", Vec(bone.scale)}});
    }

    // A texture entry has either an "image", whose file is added below, or a plain "color". The
    // "blendShapes" path goes without the ".bytes" ending its file is stored under.
    engine::Json model = {
        {"name", "DovinaBaseModel"},
        {"bones", boneList},
        {"body", {{"name", "body"}, {"vertices", Flat(vertices)}, {"normals", Flat(mesh->Normals())}, {"uv", Flat(mesh->Uv())},
                  {"triangles", triangles}, {"boneIndexes", boneIndexes}, {"bindposes", bindposes}}},
        {"materials", {"body", "eye", "eyelash"}},
        {"meshes", {UVMesh("eyebrow_uv", SyntheticDovinaFace::Brows()), UVMesh("eyemakeup_uv", SyntheticDovinaFace::Lids()),
                    UVMesh("lips_uv", SyntheticDovinaFace::Lips())}},
        {"textures", {{{"material", "body"}, {"property", "_SkinTex"}, {"name", "skin"}, {"image", "skin.png"}},
                      {{"material", "body"}, {"property", "_DetailTex"}, {"name", "skin_detail"}, {"color", {0.5, 0.5, 0.5, 0}}},
                      {{"material", "eye"}, {"property", "_MainTex"}, {"name", "eye"}, {"image", "eye.png"}},
                      {{"material", "eyelash"}, {"property", "_MainTex"}, {"name", "eyelash"}, {"color", {0.05, 0.05, 0.05, 1}}}}},
        {"blendShapes", "dovina/DovinaBaseModel/blendshapes"},
        {"avatar", {{"name", "DovinaBaseModel"}, {"human", human}, {"skeleton", skeleton}}},
    };

    std::map<std::string, std::string> files;
    files["dovina/DovinaBaseModel.json"] = model.dump() + "\n";
    files["dovina/DovinaBaseModel/body.json"] = Material("body", kBodyShader);
    files["dovina/DovinaBaseModel/eye.json"] = Material("eye", kEyeShader);
    files["dovina/DovinaBaseModel/eyelash.json"] = Material("eyelash", kEyeShader);
    const auto skin = SyntheticDovinaFace::SkinPng();
    const auto eye = SyntheticDovinaFace::EyePng(engine::Color(0.42f, 0.27f, 0.14f, 1.0f));
    files["dovina/DovinaBaseModel/skin.png"] = std::string(skin.begin(), skin.end());
    files["dovina/DovinaBaseModel/eye.png"] = std::string(eye.begin(), eye.end());
    files["dovina/DovinaBaseModel/blendshapes.bytes"] = std::string(body.blendShapeBytes.begin(), body.blendShapeBytes.end());
    files["dovina/body_kdtree.bytes"] = std::string(body.kdTreeBytes.begin(), body.kdTreeBytes.end());
    // The internal archive: the body, eye and eyelash materials whose shaders the body takes.
    qv::tools::AssetArchiveWriter internal;
    // The same name and shader pairs as the loose material files above, so a change of shader has
    // to reach both.
    for (const auto& [name, shader] : {std::pair{"body", kBodyShader}, std::pair{"eye", kEyeShader}, std::pair{"eyelash", kEyeShader}}) {
        internal.AddText(std::string("assets/dovina-sdk/resources-internal/") + name + ".mat", "material", engine::Json{{"name", name}, {"shader", shader}}.dump());
    }
    const auto archive = internal.Build();
    files["dovina_streamingassets/DOVINA-INTERNAL"] = std::string(archive.begin(), archive.end());
    return files;
}

} // namespace qv
