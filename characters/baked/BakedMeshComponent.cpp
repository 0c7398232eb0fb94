/*
 * Builds a skinned part in two steps. The constructor reads the mesh, the bone names and the
 * placements from the chunk and makes the part's object, while Update looks the names up in the
 * context's bone table and adds the renderer. Between the two, the facial hair can put its attach
 * points on the body's object. The head has to be updated before the body, so that the body's
 * attach joints have a renderer to follow.
 */
#include "characters/baked/BakedMeshComponent.h"

#include "characters/baked/BakedCharacterError.h"
#include "characters/baked/BonePlacementMeta.h"
#include "characters/data/ConversionHelp.h"
#include "characters/mesh/AttachMeshObject.h"
#include "engine/Json.h"
#include "engine/Scene.h"
#include "engine/JsonParse.h"

#include <set>

namespace qv {
namespace {

// A key that is absent or not a number reads as 0, so a placement without "w" gets w = 0.
float Number(const engine::Json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_number() ? it->get<float>() : 0.0f;
}

} // namespace

BakedMeshComponent::BakedMeshComponent(BakedPartContext& context, CharacterParts part, QCDdataType type,
                                       const QCDFileFormat::DataRepresentation& chunk)
    : part_(part) {
    QCDFileFormat::ElementPtr element = chunk.GetElement(type, 0);
    // Lacking its input, the part stays invalid and makes no object; past this line a defect in
    // the chunk throws instead.
    if (!context.avatar || !element || element->Data.empty()) return;
    bakedMesh_ = context.ReadMesh(*element, true);
    if (!bakedMesh_) throw BakedCharacterError(std::string(CharacterPartName(part)) + " mesh cannot be read");
    QCDFileFormat::ElementPtr bones = chunk.GetElement(QCDdataType::SBns, 0);
    if (!bones) throw BakedCharacterError(std::string(CharacterPartName(part)) + " chunk names no bones");
    boundBones_ = ConversionHelp::FlatStringToArray(ConversionHelp::DecodeASCII(bones->Data), ',');
    // A set drops repeated names, so "A,B,A" gives a list of 3 but a set of 2 and is refused.
    if (std::set<std::string>(boundBones_.begin(), boundBones_.end()).size() != boundBones_.size()) {
        throw BakedCharacterError(std::string(CharacterPartName(part)) + " binds a bone twice");
    }
    const std::vector<engine::Matrix4x4>& bindposes = bakedMesh_->Bindposes();
    // Bind pose i belongs to bone name i, and the vertices' bone indices select from both lists,
    // so the counts must agree.
    if (bindposes.size() != boundBones_.size()) {
        throw BakedCharacterError(std::string(CharacterPartName(part)) + " bind poses do not match its bones");
    }
    engine::Scene& scene = context.avatar->GetScene();
    // Made after the checks above, so a chunk that they refuse leaves no object behind.
    engine::Object* go = scene.CreateObject(std::string(CharacterPartName(part)), &context.GeoGroup());
    componentGO_ = go;
    if (QCDFileFormat::ElementPtr placements = chunk.GetElement(QCDdataType::HBPM, 0)) {
        const engine::Json json = engine::ParseJson(ConversionHelp::DecodeASCII(placements->Data), false);
        // JSON other than an array adds no placements, and the part still becomes valid.
        if (json.is_array()) {
            for (const engine::Json& entry : json) {
                if (!entry.is_object()) continue;
                auto* meta = go->AddComponent<BonePlacementMeta>();
                if (auto b = entry.find("Bones"); b != entry.end() && b->is_array()) {
                    for (const engine::Json& name : *b) {
                        if (name.is_string()) meta->Bones.push_back(name.get<std::string>());
                    }
                }
                if (auto p = entry.find("LocalPosition"); p != entry.end() && p->is_object()) {
                    meta->LocalPosition = {Number(*p, "x"), Number(*p, "y"), Number(*p, "z"), Number(*p, "w")};
                }
            }
        }
    }
    valid_ = true;
}

void BakedMeshComponent::Update(BakedPartContext& context) {
    engine::Object* go = componentGO_.Get();
    // A second call ends here, so the object does not get a second renderer.
    if (!valid_ || updated_ || !go) return;
    // The facial hair's joints join the bone table, standing on the head's surface.
    if (auto* attach = go->GetComponent<AttachMeshObject>(); attach && context.head) {
        for (engine::Transform* joint : attach->Initialize(context.head)) {
            if (!joint) continue;
            joint->SetParent(&context.avatar->GetTransform());
            // Has to come before the names are looked up below, or a body bound to
            // AttachPoint_Jnt_7 would find no bone of that name.
            context.bones[joint->Name()] = joint;
        }
    }
    std::vector<engine::Transform*> bones;
    bones.reserve(boundBones_.size());
    // An unknown name leaves a null entry that keeps its place, so later indices still match the
    // bind poses. It does no harm unless a weight uses it, which the loop below checks.
    for (const std::string& name : boundBones_) bones.push_back(context.Bone(name));
    // A weight on a bone the skeleton lacks cannot be skinned.
    for (const engine::BoneWeight& w : bakedMesh_->BoneWeights()) {
        for (auto [index, weight] : {std::pair{w.boneIndex0, w.weight0}, std::pair{w.boneIndex1, w.weight1},
                                     std::pair{w.boneIndex2, w.weight2}, std::pair{w.boneIndex3, w.weight3}}) {
            // A slot without weight has no influence, so its index may be out of range or lead to
            // a null bone.
            if (weight <= 0.0f) continue;
            if (index < 0 || static_cast<std::size_t>(index) >= bones.size() || !bones[static_cast<std::size_t>(index)]) {
                // With 3 bones, index 1 is reported by its name and index 5 as "#5".
                const std::string name = index >= 0 && static_cast<std::size_t>(index) < boundBones_.size()
                                             ? boundBones_[static_cast<std::size_t>(index)]
                                             : "#" + std::to_string(index);
                throw BakedCharacterError(std::string(CharacterPartName(part_)) + " is weighted to bone " + name +
                                          ", which the skeleton lacks");
            }
        }
    }
    auto* renderer = go->AddComponent<engine::SkinnedMeshRenderer>();
    // The renderer gets a raw pointer; bakedMesh_ and, when set, the context's asset list own the
    // mesh.
    renderer->SetSharedMesh(bakedMesh_.get());
    renderer->SetBones(bones);
    renderer->SetRootBone(&context.avatar->GetTransform());
    renderer->SetLightProbes(engine::LightProbeUsage::BlendProbes);
    if (engine::Transform* hip = context.Bone(kProbeAnchorBone)) renderer->SetProbeAnchor(hip);
    renderer->SetShadowCasting(engine::ShadowCastingMode::Off);
    renderer->SetQuality(engine::SkinQuality::Bone2);
    renderer->SetSharedMaterial(context.material);
    renderer_ = renderer;
    updated_ = true;
}

} // namespace qv
