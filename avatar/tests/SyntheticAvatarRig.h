#pragma once
// The synthetic body as a posable avatar in a scene: its bones placed up a spine chain, the ring
// mesh skinned to them by height, drawn in one flat colour, under an avatar object that carries a
// test context; worn items can be added on the same skeleton.
#include "avatar/tests/TestAvatarContext.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

class SyntheticAvatarRig {
public:
    static constexpr const char* ColorShader = "Quorvane/QuorvaneMobile-SimpleColor-CG";

    engine::Object* holder = nullptr;
    engine::Object* avatar = nullptr;
    TestAvatarContext* context = nullptr;
    std::vector<engine::Transform*> bones;
    std::vector<std::shared_ptr<engine::Mesh>> meshes;
    std::vector<std::unique_ptr<engine::Material>> materials;
    SyntheticDovinaBody synthetic = SyntheticDovinaBody::Make();

    // Pairs boneNames[i] with bones[i], so it needs the bones Build has filled in that same order.
    // An unknown name gives null.
    engine::Transform* Bone(const std::string& name) const {
        for (std::size_t i = 0; i < synthetic.boneNames.size(); ++i) {
            if (synthetic.boneNames[i] == name) return bones[i];
        }
        return nullptr;
    }

    // Each call makes a new material that the rig owns. The returned pointer stays good as the
    // vector grows, since the unique_ptr moves and not the material behind it.
    engine::Material* Flat(const engine::Color& color) {
        materials.push_back(std::make_unique<engine::Material>(ColorShader));
        materials.back()->SetColor("_Color", color);
        return materials.back().get();
    }

    // The heights below are for a body of 1.6 m.
    static constexpr float kScale = SyntheticDovinaBody::kScale;

    // The spine bone a height belongs to.
    int BoneForHeight(float y) const {
        // Ordered from the top down, as the first threshold not above y wins: 1.2 times kScale
        // fails 1.34, 1.3 and 1.24 and stops at 1.12, the chest. The -100 entry takes whatever is
        // lower than the spine.
        static const std::pair<float, const char*> chain[] = {{1.34f, "head"}, {1.3f, "neck"}, {1.24f, "chestUpper"},
                                                              {1.12f, "chest"}, {1.0f, "spine"}, {-100.0f, "hips"}};
        for (const auto& [from, name] : chain) {
            if (y >= from * kScale) return IndexOf(name);
        }
        return IndexOf("hips");
    }

    // A missing name gives the number of bones, one past the last valid index, and not -1.
    int IndexOf(const std::string& name) const {
        auto it = std::find(synthetic.boneNames.begin(), synthetic.boneNames.end(), name);
        return static_cast<int>(it - synthetic.boneNames.begin());
    }

    void Build(engine::Scene& scene, const engine::Color& bodyColor) {
        holder = scene.CreateObject("AvatarHolder");
        avatar = scene.CreateObject("Avatar", &holder->GetTransform());
        engine::Object* armature = scene.CreateObject("Armature", &avatar->GetTransform());
        engine::Object* referenceRoot = scene.CreateObject("Reference");
        referenceRoot->SetActive(false);
        std::vector<engine::Transform*> references;
        // Each rise is measured from the parent bone, not from the ground. Up a chain from hips to
        // head they add up to 0.9, 1.0, 1.12, 1.24, 1.34 and 1.42, before kScale. A bone without
        // an entry sits exactly on its parent.
        const std::map<std::string, float> rise = {{"hips", 0.9f}, {"spine", 0.1f}, {"chest", 0.12f}, {"chestUpper", 0.12f},
                                                   {"neck", 0.1f}, {"head", 0.08f}};
        for (std::size_t i = 0; i < synthetic.boneNames.size(); ++i) {
            const std::string& name = synthetic.boneNames[i];
            const int parent = synthetic.boneParents[i];
            // The parent is fetched from the bones already made, so boneParents must place a
            // parent before its children. A negative index marks a root. A second Build would
            // append to the same list and these indexes would still reach the first set.
            engine::Transform* p = parent < 0 ? &armature->GetTransform() : bones[static_cast<std::size_t>(parent)];
            engine::Transform* rp = parent < 0 ? &referenceRoot->GetTransform() : references[static_cast<std::size_t>(parent)];
            engine::Transform* bone = &scene.CreateObject(name, p)->GetTransform();
            engine::Transform* reference = &scene.CreateObject(name, rp)->GetTransform();
            auto it = rise.find(name);
            const engine::Vector3 local{0.0f, it == rise.end() ? 0.0f : it->second * kScale, 0.0f};
            bone->SetLocalPosition(local);
            reference->SetLocalPosition(local);
            bones.push_back(bone);
            references.push_back(reference);
        }
        context = avatar->AddComponent<TestAvatarContext>();
        context->bones = bones;
        context->references = references;
        context->head = engine::Ref<engine::Transform>(Bone("head"));
        context->metadata = std::make_unique<DovinaMetadata>();

        // Copies the pointer only, so the weights and bind poses below land on synthetic.mesh
        // itself.
        auto mesh = synthetic.mesh;
        std::vector<engine::BoneWeight> weights;
        for (const auto& v : mesh->Vertices()) {
            engine::BoneWeight w;
            // The whole weight goes to one bone, so a vertex moves rigidly with it and nothing
            // blends across a joint.
            w.weight0 = 1.0f;
            w.boneIndex0 = BoneForHeight(v.y);
            weights.push_back(w);
        }
        mesh->SetBoneWeights(std::move(weights));
        mesh->SetBindposes(BindPoses(bones, engine::Matrix4x4::Identity()));
        for (int i = 0; i < mesh->BlendShapeCount(); ++i) context->blendShapeNames.push_back(mesh->GetBlendShapeName(i));
        context->body = engine::Ref<engine::SkinnedMeshRenderer>(AddRenderer(scene, "Body", mesh, bones, bodyColor));
    }

    // A vertex goes through meshToRenderer first, then into the space of the bone as it stands
    // now. The result follows the order of the list, so the same list must go to SetBones, or a
    // bone index would pair one bone with the matrix of another.
    static std::vector<engine::Matrix4x4> BindPoses(const std::vector<engine::Transform*>& of, const engine::Matrix4x4& meshToRenderer) {
        std::vector<engine::Matrix4x4> out;
        for (engine::Transform* b : of) out.push_back(b->WorldToLocalMatrix() * meshToRenderer);
        return out;
    }

    engine::SkinnedMeshRenderer* AddRenderer(engine::Scene& scene, const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                                             const std::vector<engine::Transform*>& rendererBones, const engine::Color& color) {
        engine::Object* object = scene.CreateObject(name, &avatar->GetTransform());
        auto* skmr = object->AddComponent<engine::SkinnedMeshRenderer>();
        // The renderer is given a raw pointer; the shared one stored in meshes keeps the mesh
        // alive with the rig. That move comes last because the sub-mesh count is still read
        // through it.
        skmr->SetSharedMesh(mesh.get());
        skmr->SetBones(rendererBones);
        skmr->SetRootBone(Bone("hips"));
        // One material a sub-mesh, as a part's renderer has.
        engine::Material* material = Flat(color);
        // At least one slot, even for a mesh that reports no sub-meshes. The slots share a single
        // material.
        skmr->SetSharedMaterials(std::vector<engine::Material*>(static_cast<std::size_t>(std::max(1, mesh->SubMeshCount())), material));
        skmr->SetQuality(engine::SkinQuality::Bone2);
        meshes.push_back(std::move(mesh));
        return skmr;
    }

    // A ring band of the body's rings between two heights, pushed out radially.
    static std::shared_ptr<engine::Mesh> Band(const engine::Mesh& body, float from, float to, float grow, float lift) {
        auto mesh = std::make_shared<engine::Mesh>("band");
        std::vector<engine::Vector3> vertices, normals;
        // Maps a body vertex to its place in the band, with ~0u for one left out. If the first ten
        // lie outside the range and the next inside, remap[10] is 0.
        std::vector<std::uint32_t> remap(body.Vertices().size(), ~0u);
        for (std::size_t i = 0; i < body.Vertices().size(); ++i) {
            const auto& v = body.Vertices()[i];
            // Both limits are inclusive and are tested on the body's own height, before the lift.
            if (v.y < from || v.y > to) continue;
            remap[i] = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back({v.x * grow, v.y + lift, v.z * grow});
            normals.push_back(body.Normals()[i]);
        }
        std::vector<std::uint32_t> triangles;
        const auto& t = body.GetTriangles(0);
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            // A triangle stays only if all three corners were kept; otherwise the marker would end
            // up as a vertex index.
            if (remap[t[i]] == ~0u || remap[t[i + 1]] == ~0u || remap[t[i + 2]] == ~0u) continue;
            triangles.insert(triangles.end(), {remap[t[i]], remap[t[i + 1]], remap[t[i + 2]]});
        }
        mesh->SetVertices(std::move(vertices));
        mesh->SetNormals(std::move(normals));
        mesh->SetTriangles(std::move(triangles));
        return mesh;
    }

    // Worn on the whole skeleton, weighted like the body.
    engine::SkinnedMeshRenderer* AddWaistBand(engine::Scene& scene, const engine::Color& color) {
        // The limits lie below the spine's threshold of 1.0, so BoneForHeight gives the hips for
        // the whole band. That lookup expects body heights, which a lift of 0 preserves.
        auto mesh = Band(*synthetic.mesh, 0.55f * kScale, 0.8f * kScale, 1.08f, 0.0f);
        std::vector<engine::BoneWeight> weights;
        for (const auto& v : mesh->Vertices()) {
            engine::BoneWeight w;
            w.weight0 = 1.0f;
            w.boneIndex0 = BoneForHeight(v.y);
            weights.push_back(w);
        }
        mesh->SetBoneWeights(std::move(weights));
        mesh->SetBindposes(BindPoses(bones, engine::Matrix4x4::Identity()));
        auto* r = AddRenderer(scene, "WaistBand", mesh, bones, color);
        context->worn.emplace_back(r);
        return r;
    }

    // Worn on the head alone, its mesh stored lower and its bind pose lifting it back: the same
    // place, another bind pose for the head.
    engine::SkinnedMeshRenderer* AddHat(engine::Scene& scene, const engine::Color& color) {
        const float drop = 0.25f * kScale;
        // A body vertex at 1.6 is stored at 1.35 (both times kScale), and the band is 15 percent
        // wider than the head.
        auto mesh = Band(*synthetic.mesh, 1.5f * kScale, 1.61f * kScale, 1.15f, -drop);
        std::vector<engine::BoneWeight> weights(mesh->Vertices().size());
        // The hat's bone list holds one bone, so 0 is its only valid index. BoneForHeight would
        // not do here: it gives indexes into the full skeleton, and the lowered heights would
        // match the wrong bones.
        for (auto& w : weights) w.weight0 = 1.0f;
        mesh->SetBoneWeights(std::move(weights));
        // The translation adds the drop back before the head's own matrix applies: 1.35 plus 0.25
        // is 1.6 again.
        mesh->SetBindposes(BindPoses({Bone("head")}, engine::Matrix4x4::Translate({0.0f, drop, 0.0f})));
        auto* r = AddRenderer(scene, "Hat", mesh, {Bone("head")}, color);
        context->worn.emplace_back(r);
        return r;
    }
};

} // namespace qv::test
