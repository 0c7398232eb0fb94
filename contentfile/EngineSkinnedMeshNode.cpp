#include "contentfile/EngineSkinnedMeshNode.h"

#include "contentfile/NodeAssets.h"
#include "contentfile/NodeMetadata.h"
#include "engine/Log.h"

namespace qv {
namespace {

// A bone list longer than this marks a damaged record (the mesh encoding counts bones in 16 bits).
constexpr std::size_t MaxBones = 65535;

} // namespace

EngineSkinnedMeshNode::EngineSkinnedMeshNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineRendererNode(std::move(name), QCFResourceType::SKINNEDMESH, referenceID) {}

void EngineSkinnedMeshNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                        PostInstallActions& postInstallActions, bool optimizedLoad) {
    engine::Object* object = BeginOnParentObject(parentNode);
    if (!object) return;
    renderer_ = object->AddComponent<engine::SkinnedMeshRenderer>();

    const auto record = GetRecord(dataBlocks);
    std::uint32_t materialID = 0;
    if (record) {
        const engine::Json meta = ParseMetadata(*record, "skinned mesh");
        materialID = nodemeta::Unsigned(meta, "materialID");
        if (auto it = meta.find("bones"); it != meta.end() && it->is_array()) {
            if (it->size() > MaxBones) Fail("skinned mesh lists " + std::to_string(it->size()) + " bones");
            for (const auto& bone : *it) bones_.push_back(bone.is_string() ? bone.get<std::string>() : std::string());
        }
        if (nodemeta::Has(meta, "rootBone")) rootBone_ = nodemeta::Text(meta, "rootBone");
        if (nodemeta::Has(meta, "probeAnchor")) probeAnchor_ = nodemeta::Text(meta, "probeAnchor");
        if (auto it = meta.find("quality"); it != meta.end() && it->is_number_integer()) quality_ = it->get<int>();
        if (auto it = meta.find("blendShapeWeights"); it != meta.end() && it->is_array()) {
            if (it->size() > MaxBones) Fail("skinned mesh lists " + std::to_string(it->size()) + " blend-shape weights");
            for (const auto& w : *it) blendShapeWeights_.push_back(w.is_number() ? w.get<float>() : 0.0f);
        }
        postInstallActions.push_back(
            [this, record, optimizedLoad](EngineNodeBase& root) { Complete(root, record, optimizedLoad); });
    }

    DeserializeMaterialChildren(dataBlocks, materialID, renderer_, postInstallActions, optimizedLoad);
}

void EngineSkinnedMeshNode::FindTransformsInHierarchy(EngineNodeBase* node, TransformMap& mapping) {
    if (!node) return;
    std::vector<EngineNodeBase*> stack{node};
    while (!stack.empty()) {
        EngineNodeBase* n = stack.back();
        stack.pop_back();
        if (n->GetResourceType() == QCFResourceType::TRANSFORM && n->GetTransform()) {
            if (!mapping.emplace(n->GetName(), n->GetTransform()).second) {
                engine::Log::Warning("Two transforms are named \"" + n->GetName() + "\"; the first one is used");
            }
        }
        const auto& children = n->ChildNodes();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const QCFResourceType kind = (*it)->GetResourceType();
            if (kind == QCFResourceType::OBJECT || kind == QCFResourceType::ROOT || kind == QCFResourceType::TRANSFORM) {
                stack.push_back(it->get());
            }
        }
    }
}

void EngineSkinnedMeshNode::Complete(EngineNodeBase& root, const std::shared_ptr<AssetResource>& record,
                                     bool optimizedLoad) {
    engine::SkinnedMeshRenderer* renderer = renderer_.Get();
    if (!renderer) return;
    TransformMap map;
    FindTransformsInHierarchy(&root, map);

    std::vector<engine::Transform*> bones;
    bones.reserve(bones_.size());
    for (const std::string& name : bones_) {
        auto it = map.find(name);
        bones.push_back(it == map.end() ? nullptr : it->second);
    }

    mesh_ = ReadMesh(*record, true, "skinned mesh");
    // optimizedLoad: skinning runs on the CPU here, so the source mesh stays readable.
    (void)optimizedLoad;
    renderer->SetSharedMesh(mesh_.get());
    renderer->SetBones(bones);
    switch (quality_) {
        case 1: renderer->SetQuality(engine::SkinQuality::Bone1); break;
        case 2: renderer->SetQuality(engine::SkinQuality::Bone2); break;
        case 4: renderer->SetQuality(engine::SkinQuality::Bone4); break;
        default: renderer->SetQuality(engine::SkinQuality::Auto); break;
    }
    for (std::size_t i = 0; i < blendShapeWeights_.size(); ++i) {
        renderer->SetBlendShapeWeight(static_cast<int>(i), blendShapeWeights_[i]);
    }
    if (rootBone_) {
        if (auto it = map.find(*rootBone_); it != map.end()) renderer->SetRootBone(it->second);
    }
    if (probeAnchor_) {
        auto it = map.find(*probeAnchor_);
        if (it == map.end()) Fail("probe anchor \"" + *probeAnchor_ + "\" names no transform");
        renderer->SetProbeAnchor(it->second);
    }
}

void EngineSkinnedMeshNode::SetActive(bool toggle) {
    if (auto* r = renderer_.Get()) r->SetEnabled(toggle);
}

void EngineSkinnedMeshNode::Destroy(bool editorMode) {
    nodeassets::DestroyComponent(renderer_, editorMode);
    nodeassets::ReleaseAsset(mesh_, editorMode);
    EngineNodeBase::Destroy(editorMode);
}

} // namespace qv
