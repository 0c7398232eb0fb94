/*
 * Turns a creator item into a skinned part of the character's skeleton. The constructor copies the
 * tree, checks it, keeps its bone names and weights, moves joints and leaves the part hidden.
 * Update then shows it, attaches facial hair, binds the mesh and sets the material, in that order,
 * because binding reads the Bones and BindPoses that the earlier steps may replace. Facial hair
 * needs the head's component to exist by the time it is updated. Destroy runs the queued cleanup
 * and gives the textures back.
 */
#include "characters/object/CreatorMeshComponent.h"

#include "characters/baked/BonePlacementMeta.h"
#include "characters/graphics/GraphicsHelp.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/items/CCItem.h"
#include "characters/object/CreatorItemInstance.h"
#include "characters/items/CharacterItemManager.h"
#include "characters/items/CharacterItemMeta.h"
#include "characters/items/ItemVariation.h"
#include "characters/mesh/AttachMeshObject.h"
#include "characters/object/CharacterObject.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

#include <stdexcept>

namespace qv {

namespace {

constexpr const char* kHeadRootBone = "Mid_Spine_Jnt_02";

engine::Transform* BoneOf(const SerializedTransformDictionary& bones, const std::string& name) {
    return bones.GetItem(name).Get();
}

} // namespace

CreatorMeshComponent::CreatorMeshComponent(std::string itemId, CharacterObject* owner, CharacterParts itemPart, CCItem* item,
                                           std::shared_ptr<ItemVariation> variation, const SerializedTransformDictionary& bones,
                                           const BindPoseMap& bindPoses, const RotationMap& initialRotations,
                                           MaterialSetting materialSetting, const AssignItemCallback& assignItem,
                                           std::vector<CharacterParts> dependencies)
    : CreatorBaseComponent(std::move(itemId), owner, itemPart, std::move(variation)),
      Bones(bones),
      BindPoses(bindPoses),
      InitialRotations(initialRotations),
      materialSetting_(std::move(materialSetting)) {
    Dependencies = std::move(dependencies);
    if (!item) return;
    engine::Object* instance = CreatorItemInstance::Create(*item);
    if (!instance) return;
    characterItem_ = instance;
    // Queued before the checks below, so the copy of an item they reject is still removed by
    // Destroy.
    deleteActions.push_back([ref = characterItem_] {
        if (engine::Object* object = ref.Get()) object->GetScene().Destroy(object);
    });
    auto* renderer = instance->GetComponent<engine::SkinnedMeshRenderer>();
    auto* meta = instance->GetComponent<CharacterItemMeta>();
    if (!renderer || !meta || meta->IsEmptyItem || !renderer->SharedMesh()) return;
    // The weights go to the mesh as one table per vertex, in order, so a mesh of 1200 vertices
    // needs exactly 1200 tables; any other count leaves the part invalid.
    if (static_cast<std::size_t>(renderer->SharedMesh()->VertexCount()) != meta->Weights.Weights.size()) return;
    skinnedMesh_ = renderer;
    if (!renderer->SharedMaterial()) {
        // An item without a material gets one of the part's shader (copied into the renderer's own).
        engine::Material base(static_cast<engine::Shader*>(nullptr));
        renderer->SetSharedMaterial(&base);
        // The base material is a local, so the renderer's own one is fetched before this block
        // ends.
        material_ = renderer->GetMaterial();
    } else {
        material_ = renderer->GetMaterial();
    }
    boundBones_ = meta->BoundBones;
    weights_ = meta->Weights.Weights;
    const auto hip = BindPoses.find(CharacterObject::HipBone);
    // Uses the hip's bind pose as it was passed in, before the joint placement below can change
    // the map; identity stands in when the hip has no entry.
    localBoundingBox_ = GraphicsHelp::CalculateBoundingBox(*renderer, hip != BindPoses.end() ? hip->second : engine::Matrix4x4::Identity());
    const QCDdataType type = part == CharacterParts::Head ? QCDdataType::Head
                             : part == CharacterParts::Facialhair ? QCDdataType::FcHa
                                                                  : QCDdataType::CGeo;
    if (assignItem) assignItem(part, ItemInfo(instance, renderer->SharedMesh(), material_, type, id));
    if (materialSetting_) materialSetting_(material_);
    ParentToAvatar(instance);
    // Moves the live joints already at construction. BindToMesh later reads the poses computed
    // here, so a binding made earlier would use the old proportions.
    UpdateAvatarJointPlacement(instance, true);
    // Stays hidden until Update has bound the mesh to the character's bones.
    ToggleRenderer(instance->GetTransform(), false);
    valid = true;
}

// The bind poses and rotations stay empty, so computing poses on such a component falls back to
// identity for both, and Update stops early because valid is false.
CreatorMeshComponent::CreatorMeshComponent(CharacterObject* owner, CharacterParts itemPart, const SerializedTransformDictionary& bones)
    : CreatorBaseComponent("", owner, itemPart, nullptr), Bones(bones) {}

engine::SkinnedMeshRenderer* CreatorMeshComponent::SkinnedMesh() const { return skinnedMesh_.Get(); }
// The material pointer is not tracked by itself, so it is given out only while the renderer
// exists.
engine::Material* CreatorMeshComponent::Material() const { return skinnedMesh_.Get() ? material_ : nullptr; }
engine::Texture2D* CreatorMeshComponent::AppliedTexture() const { return appliedTexture_.Get(); }

void CreatorMeshComponent::UpdateAvatarJointPlacement(engine::Object* object, bool computeBindPoses) {
    if (!object) return;
    const std::vector<BonePlacementMeta*> placements = object->GetComponents<BonePlacementMeta>();
    if (placements.empty()) return;
    // New poses go into a copy while parents are read from the old map, so a parent's pose is the
    // one from before this call, whatever the order of the placements.
    BindPoseMap poses = BindPoses;
    for (BonePlacementMeta* placement : placements) {
        // Mirrors x and scales by a hundredth: (10, 50, -20) becomes (-0.1, 0.5, -0.2).
        const engine::Vector3 p(placement->LocalPosition.x / -100.0f, placement->LocalPosition.y / 100.0f,
                                placement->LocalPosition.z / 100.0f);
        for (const std::string& name : placement->Bones) {
            engine::Transform* bone = BoneOf(Bones, name);
            // A bone that is missing, or has no parent to be placed against, is skipped.
            if (!bone || !bone->Parent()) continue;
            if (computeBindPoses) {
                const auto parentBind = BindPoses.find(bone->Parent()->Name());
                const engine::Matrix4x4 parent = parentBind != BindPoses.end() ? parentBind->second : engine::Matrix4x4::Identity();
                // The inverse of the parent's bind pose takes p from the parent's space to the
                // skeleton's. If that pose shifts by (0, -1, 0), the p above gives q = (-0.1, 1.5,
                // -0.2), and with an identity rotation the bone's new pose shifts by (0.1, -1.5,
                // 0.2).
                const engine::Vector3 q = parent.Inverse().MultiplyPoint3x4(p);
                const auto rotation = InitialRotations.find(name);
                poses[name] = engine::Matrix4x4::TRS(q, rotation != InitialRotations.end() ? rotation->second : engine::Quaternion::Identity(),
                                                     engine::Vector3::One())
                                  .Inverse();
            }
            // The joint moves even when no bind poses were asked for.
            bone->SetLocalPosition(p);
        }
    }
    BindPoses = std::move(poses);
}

void CreatorMeshComponent::AttachFacialHair(engine::Object* object) {
    if (!object) return;
    for (AttachMeshObject* attach : object->GetComponents<AttachMeshObject>()) {
        auto* head = character ? character->GetItemCommand<CreatorMeshComponent>(CharacterParts::Head) : nullptr;
        // Clearing valid is how Update learns that the hair cannot be bound and has to be hidden.
        if (!head) {
            valid = false;
            return;
        }
        const std::vector<engine::Transform*> joints = attach->Initialize(head->SkinnedMesh());
        // Starts from the head's tables instead of this part's own, so the hair is bound with the
        // head's joint placement.
        SerializedTransformDictionary bones = head->Bones;
        BindPoseMap poses = head->BindPoses;
        engine::Object* avatar = character->AvatarObject();
        engine::Transform* root = BoneOf(bones, CharacterObject::RootBone);
        for (engine::Transform* joint : joints) {
            if (!joint) continue;
            // Removed first so that the new joint takes the place of an entry with the same name.
            bones.Remove(joint->Name());
            bones.Add(joint->Name(), engine::Ref<engine::Transform>(joint));
            // In the skeleton's space, as every other bind pose of the character.
            poses[joint->Name()] = root ? joint->WorldToLocalMatrix() * root->LocalToWorldMatrix() : joint->WorldToLocalMatrix();
            // Comes after the pose is taken, which therefore describes the joint where Initialize
            // left it.
            if (avatar) joint->SetParent(&avatar->GetTransform());
        }
        Bones = std::move(bones);
        BindPoses = std::move(poses);
        deleteActions.push_back([ref = engine::Ref<AttachMeshObject>(attach)] {
            if (AttachMeshObject* a = ref.Get()) a->Destroy();
        });
        HasBindChanged = true;
    }
}

void CreatorMeshComponent::BindToMesh(engine::SkinnedMeshRenderer* renderer) {
    if (!renderer || !renderer->SharedMesh()) {
        engine::Log::Error("Unable to bind: " + std::string(CharacterPartName(part)));
        return;
    }
    std::vector<engine::Transform*> bones;
    std::vector<engine::Matrix4x4> bindposes;
    std::map<std::string, int, std::less<>> indexes;
    for (std::size_t i = 0; i < boundBones_.size(); ++i) {
        const std::string& name = boundBones_[i];
        // A missing bone is still pushed as null. Bones, bind poses and indexes must keep the same
        // order: if the names are Hip and Spine, a weight on Spine gets index 1 and refers to the
        // second entry of both lists.
        bones.push_back(BoneOf(Bones, name));
        const auto pose = BindPoses.find(name);
        bindposes.push_back(pose != BindPoses.end() ? pose->second : engine::Matrix4x4::Identity());
        // For a repeated name the first index is kept, while both lists still grow by one.
        indexes.emplace(name, static_cast<int>(i));
    }
    std::vector<engine::BoneWeight> weights;
    weights.reserve(weights_.size());
    try {
        // Everything is converted before the mesh is touched, so an unknown bone name leaves its
        // former weights and bind poses whole.
        for (const WeightTable& table : weights_) weights.push_back(table.GenerateBoneWeight(indexes));
    } catch (const std::out_of_range& e) {
        // Items are authored against the skeleton; one that is not stays unbound.
        engine::Log::Error("Unable to bind: " + std::string(CharacterPartName(part)) + " (" + e.what() + ")");
        return;
    }
    engine::Mesh* mesh = renderer->SharedMesh();
    mesh->SetBoneWeights(std::move(weights));
    mesh->SetBindposes(std::move(bindposes));
    renderer->SetBones(bones);
}

void CreatorMeshComponent::ApplyMaterialSettings() {
    // Gives back the texture of an earlier call, so repeated updates do not pile up textures.
    if (engine::Texture2D* previous = appliedTexture_.Get()) GraphicsMemoryPool::ReleaseTexture(previous);
    appliedTexture_ = nullptr;
    if (variationItem) variationItem->ReleaseTexture();
    engine::Texture2D* skin = character ? character->GetSkinVariation() : nullptr;
    engine::Texture2D* tex = variationItem ? variationItem->GetTexture() : nullptr;
    variationTexture_ = tex;
    engine::Material* material = Material();
    if (tex) {
        usePatternTexture_ = variationItem->GetName().find("pattern.") != std::string::npos;
        // For a pattern, skin is used for both inputs, so the variation's colours stay out of the
        // gradient and reach the material through _PatternTexture.
        engine::Texture2D* combined = GraphicsHelp::InsertTextureIntoRange(skin, usePatternTexture_ ? skin : tex, 0, 30);
        appliedTexture_ = combined;
        if (combined) {
            deleteActions.push_back([this, ref = engine::Ref<engine::Texture2D>(combined)] {
                engine::Texture2D* t = ref.Get();
                // If a later call replaced this texture, it was released then, and the comparison
                // stops a second release. Clearing the field afterwards does the same for the
                // check in Destroy.
                if (!t || appliedTexture_.Get() != t) return;
                GraphicsMemoryPool::ReleaseTexture(t);
                appliedTexture_ = nullptr;
            });
        }
    }
    // Placed after the texture work, so VariationTexture has its value even for a part without a
    // material.
    if (!material) return;
    material->SetFloat("_UsePattern", usePatternTexture_ ? 1.0f : 0.0f);
    material->SetTexture("_ItemGradient", appliedTexture_.Get());
    material->SetTexture("_PatternTexture", tex);
    material->SetTextureScale("_PatternTexture", {5, 5});
}

void CreatorMeshComponent::Update() {
    engine::Object* item = characterItem_.Get();
    if (item) ToggleRenderer(item->GetTransform(), true);
    AttachFacialHair(item);
    // Also reached by a part whose constructor returned early.
    if (!valid) {
        // Facial hair without a head to follow: not bound to joints that are not there.
        if (item) ToggleRenderer(item->GetTransform(), false);
        IsUpdated = true;
        return;
    }
    engine::SkinnedMeshRenderer* renderer = SkinnedMesh();
    BindToMesh(renderer);
    if (renderer) {
        const bool head = part == CharacterParts::Head;
        renderer->SetQuality(head ? engine::SkinQuality::Bone4 : engine::SkinQuality::Bone2);
        renderer->SetLightProbes(engine::LightProbeUsage::BlendProbes);
        // The head and the other parts use different bones: the head takes the hip as probe anchor
        // and a spine joint as root, the others the root bone as anchor and the hip as root.
        renderer->SetProbeAnchor(BoneOf(Bones, head ? CharacterObject::HipBone : CharacterObject::RootBone));
        renderer->SetRootBone(BoneOf(Bones, head ? kHeadRootBone : CharacterObject::HipBone));
        renderer->SetLocalBounds(localBoundingBox_);
    }
    ApplyMaterialSettings();
    IsUpdated = true;
}

void CreatorMeshComponent::Destroy() {
    RunDeleteActions();
    // Catches a texture that the delete actions did not release; normally they have cleared the
    // field by now.
    if (engine::Texture2D* left = appliedTexture_.Get()) GraphicsMemoryPool::ReleaseTexture(left);
    appliedTexture_ = nullptr;
    if (variationItem) variationItem->ReleaseTexture();
}

// Only the catalogue is told; the copy in the scene remains until Destroy.
void CreatorMeshComponent::Unload() {
    if (CharacterItemManager* catalogue = Catalogue()) catalogue->UnloadItem(id);
}

} // namespace qv
