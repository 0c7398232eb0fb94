#include "tools/dovina_body/SyntheticDovinaBaseModel.h"

#include "avatar/DovinaCustomAvatarBuilder.h"
#include "engine/Json.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {
namespace {

double Round(float v) { return std::round(static_cast<double>(v) * 1e6) / 1e6 + 0.0; }

engine::Json Vec(const engine::Vector3& v) { return engine::Json::array({Round(v.x), Round(v.y), Round(v.z)}); }

engine::Json Quat(const engine::Quaternion& q) { return engine::Json::array({Round(q.x), Round(q.y), Round(q.z), Round(q.w)}); }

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

// A flat strip of quads with unit UVs, standing for a makeup layer's UV mesh.
engine::Json UVMesh(const std::string& name, float y) {
    std::vector<engine::Vector3> vertices{{-0.05f, y, 0.1f}, {0.05f, y, 0.1f}, {-0.05f, y + 0.02f, 0.1f}, {0.05f, y + 0.02f, 0.1f}};
    std::vector<engine::Vector2> uv{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    return {{"name", name}, {"vertices", Flat(vertices)}, {"uv", Flat(uv)}, {"triangles", {0, 2, 1, 2, 3, 1}}};
}

std::string Material(const char* name, const char* shader) {
    return engine::Json{{"name", name}, {"shader", shader}, {"colors", {{"_Color", {1, 1, 1, 1}}}}}.dump(1) + "\n";
}

} // namespace

std::map<std::string, std::string> SyntheticDovinaBaseModel::Files() {
    const SyntheticDovinaBody body = SyntheticDovinaBody::Make();
    const engine::HumanDescription rig = DovinaCustomAvatarBuilder::CreateDefaultHumanDescription();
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
        engine::Transform* parentTransform = parent < 0 ? &root->GetTransform() : bones[static_cast<std::size_t>(parent)];
        engine::Object* bone = scene.CreateObject(body.boneNames[i], parentTransform);
        engine::Vector3 position = engine::Vector3::Zero();
        engine::Quaternion rotation = engine::Quaternion::Identity();
        if (const auto* rest = restOf(body.boneNames[i])) {
            position = rest->position;
            rotation = rest->rotation;
        }
        bone->GetTransform().SetLocalPosition(position);
        bone->GetTransform().SetLocalRotation(rotation);
        bones.push_back(&bone->GetTransform());
        boneList.push_back({{"name", body.boneNames[i]}, {"parent", parent}, {"position", Vec(position)}, {"rotation", Quat(rotation)}});
    }

    // The ring mesh stands a person's height from the root; each vertex follows its nearest bone,
    // the trunk's among the trunk's, legs' and head's bones, the arms' among the arms' bones.
    auto isArm = [](const std::string& name) {
        for (const char* part : {"shoulder", "Arm", "hand", "thumb", "index", "middle", "ring", "little"}) {
            if (name.find(part) != std::string::npos) return true;
        }
        return false;
    };
    auto mesh = SyntheticDovinaBody::MakeMesh();
    const auto& vertices = mesh->Vertices();
    std::vector<engine::Vector2> uv;
    engine::Json boneIndexes = engine::Json::array();
    const int rings = 24, segments = 16;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const int r = static_cast<int>(v) / segments, s = static_cast<int>(v) % segments;
        uv.push_back({static_cast<float>(s) / segments, std::min(1.0f, static_cast<float>(r) / (rings - 1))});
        std::size_t nearest = 0;
        float best = std::numeric_limits<float>::max();
        for (std::size_t b = 0; b < bones.size(); ++b) {
            if (isArm(body.boneNames[b]) != (static_cast<int>(v) >= SyntheticDovinaBody::kTrunkVertexCount)) continue;
            const float d = (bones[b]->Position() - vertices[v]).SqrMagnitude();
            if (d < best - 1e-9f) {
                best = d;
                nearest = b;
            }
        }
        boneIndexes.push_back(nearest);
    }
    engine::Json bindposes = engine::Json::array();
    for (auto* bone : bones) {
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

    engine::Json model = {
        {"name", "DovinaBaseModel"},
        {"bones", boneList},
        {"body", {{"name", "body"}, {"vertices", Flat(vertices)}, {"normals", Flat(mesh->Normals())}, {"uv", Flat(uv)},
                  {"triangles", mesh->GetTriangles(0)}, {"boneIndexes", boneIndexes}, {"bindposes", bindposes}}},
        {"materials", {"body", "eye", "eyelash"}},
        {"meshes", {UVMesh("eyebrow_uv", 1.52f * SyntheticDovinaBody::kScale), UVMesh("eyemakeup_uv", 1.5f * SyntheticDovinaBody::kScale),
                    UVMesh("lips_uv", 1.44f * SyntheticDovinaBody::kScale)}},
        {"textures", {{{"material", "body"}, {"property", "_SkinTex"}, {"name", "skin"}, {"color", {0.92, 0.78, 0.68, 1}}},
                      {{"material", "body"}, {"property", "_DetailTex"}, {"name", "skin_detail"}, {"color", {0.5, 0.5, 0.5, 0}}},
                      {{"material", "eye"}, {"property", "_MainTex"}, {"name", "eye"}, {"color", {0.3, 0.2, 0.1, 1}}},
                      {{"material", "eyelash"}, {"property", "_MainTex"}, {"name", "eyelash"}, {"color", {0.05, 0.05, 0.05, 1}}}}},
        {"blendShapes", "dovina/DovinaBaseModel/blendshapes"},
        {"avatar", {{"name", "DovinaBaseModel"}, {"human", human}, {"skeleton", skeleton}}},
    };

    std::map<std::string, std::string> files;
    files["dovina/DovinaBaseModel.json"] = model.dump() + "\n";
    files["dovina/DovinaBaseModel/body.json"] = Material("body", kBodyShader);
    files["dovina/DovinaBaseModel/eye.json"] = Material("eye", kEyeShader);
    files["dovina/DovinaBaseModel/eyelash.json"] = Material("eyelash", kEyeShader);
    files["dovina/DovinaBaseModel/blendshapes.bytes"] = std::string(body.blendShapeBytes.begin(), body.blendShapeBytes.end());
    files["dovina/body_kdtree.bytes"] = std::string(body.kdTreeBytes.begin(), body.kdTreeBytes.end());
    // The internal archive: the body, eye and eyelash materials whose shaders the body takes.
    qv::tools::AssetArchiveWriter internal;
    for (const auto& [name, shader] : {std::pair{"body", kBodyShader}, std::pair{"eye", kEyeShader}, std::pair{"eyelash", kEyeShader}}) {
        internal.AddText(std::string("assets/dovina-sdk/resources-internal/") + name + ".mat", "material", engine::Json{{"name", name}, {"shader", shader}}.dump());
    }
    const auto archive = internal.Build();
    files["dovina_streamingassets/DOVINA-INTERNAL"] = std::string(archive.begin(), archive.end());
    return files;
}

} // namespace qv
