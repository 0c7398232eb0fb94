/*
 * Creates an instance of the rigid part's item, keeps it hidden, and on Update fixes its objects
 * to the skeleton's bones and colours them. Update walks the instance first; the walk fills
 * positionAction_ and objectMaterials_, which the placing and colouring steps then read, so the
 * order matters. What has to be removed later is recorded in deleteActions along the way, and
 * Destroy runs those.
 */
#include "characters/object/CreatorStaticComponent.h"

#include "characters/graphics/GraphicsHelp.h"
#include "characters/items/AttachItemMeta.h"
#include "characters/items/CCItem.h"
#include "characters/object/CreatorItemInstance.h"
#include "characters/items/CharacterItemManager.h"
#include "characters/items/ItemVariation.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

#include <algorithm>
#include <cctype>

namespace qv {

CreatorStaticComponent::CreatorStaticComponent(std::string itemId, CharacterObject* owner, CharacterParts itemPart, CCItem* item,
                                               std::shared_ptr<ItemVariation> variation, const SerializedTransformDictionary& bones,
                                               const RotationMap& initialRotations, MaterialSetting materialSetting,
                                               const AssignItemCallback& assignItem)
    : CreatorBaseComponent(std::move(itemId), owner, itemPart, std::move(variation)),
      materialSetting_(std::move(materialSetting)),
      bones_(bones),
      initialRotations_(initialRotations),
      assignItemCallback_(assignItem) {
    // Without an item, or when no instance comes back, the constructor leaves before valid is set
    // and before any delete action is recorded.
    if (!item) return;
    engine::Object* instance = CreatorItemInstance::Create(*item);
    if (!instance) return;
    localInstance_ = instance;
    // The action holds a Ref instead of the raw pointer, so an instance that is already gone is
    // skipped.
    deleteActions.push_back([ref = localInstance_] {
        if (engine::Object* object = ref.Get()) object->GetScene().Destroy(object);
    });
    ParentToAvatar(instance);
    // Hidden because its objects are not on their bones yet; Update turns the renderers on in the
    // same call that places them.
    ToggleRenderer(instance->GetTransform(), false);
    valid = true;
}

// localInstance_ stays empty here, so Update skips the walk and its clearing, and applies whatever
// a direct call of SetupStaticObjects has recorded.
CreatorStaticComponent::CreatorStaticComponent(CharacterObject* owner, CharacterParts itemPart, const SerializedTransformDictionary& bones,
                                               const RotationMap& initialRotations)
    : CreatorBaseComponent("", owner, itemPart, nullptr), bones_(bones), initialRotations_(initialRotations) {}

// Matches a lower-case copy of the name by substring, so "RightEye_01" gives REye, while
// "Lower_Teeth" gives None because the underscore breaks the match. Accessories need no match at
// all.
QCDdataType CreatorStaticComponent::ElementTypeOf(CharacterParts part, const std::string& objectName) {
    std::string name = objectName;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
    switch (part) {
        case CharacterParts::Eyes:
            return has("righteye") ? QCDdataType::REye : has("lefteye") ? QCDdataType::LEye : QCDdataType::None;
        case CharacterParts::Gums:
            return has("lowerteeth")   ? QCDdataType::LTth
                   : has("upperteeth") ? QCDdataType::UTth
                   : has("tongue")     ? QCDdataType::Tnge
                                       : QCDdataType::None;
        case CharacterParts::Accessories:
            return QCDdataType::Accr;
        default:
            return QCDdataType::None;
    }
}

void CreatorStaticComponent::SetupStaticObjects(engine::Transform& transform, const AssignItemCallback& assignItem) {
    if (auto* attach = transform.GetObject().GetComponent<AttachItemMeta>()) {
        engine::Transform* bone = bones_.GetItem(attach->Bone).Get();
        // The position is set here because the action below sets only the parent and the local
        // rotation. With an unknown bone the object keeps its place and the action does nothing,
        // yet its material and item info are still recorded.
        if (bone) transform.SetPosition(bone->Position());
        auto* renderer = transform.GetObject().GetComponent<engine::Renderer>();
        engine::Material* material = renderer ? renderer->GetMaterial() : nullptr;
        auto* filter = transform.GetObject().GetComponent<engine::MeshFilter>();
        engine::Mesh* mesh = filter ? filter->SharedMesh() : nullptr;
        if (renderer) renderer->SetLightProbes(engine::LightProbeUsage::BlendProbes);
        const auto initial = initialRotations_.find(attach->Bone);
        // Undoes the bone's initial rotation, then applies the item's own offset. If the bone
        // still stands at that initial rotation R in world space, the object ends at R *
        // Inverse(R) * Euler, which is just Euler. A bone without an entry counts as unrotated.
        const engine::Quaternion offset =
            engine::Quaternion::Inverse(initial != initialRotations_.end() ? initial->second : engine::Quaternion::Identity()) *
            engine::Quaternion::Euler(attach->EulerOffset);
        engine::Ref<engine::Transform> self(&transform);
        engine::Ref<engine::Transform> target(bone);
        // Parenting waits until the walk is over, so the hierarchy is not changed while Children()
        // is being gone through.
        positionAction_.push_back([self, target, offset] {
            engine::Transform* t = self.Get();
            engine::Transform* b = target.Get();
            if (!t || !b) return;
            t->SetParent(b, true);
            t->SetLocalRotation(offset);
        });
        // Once parented to a bone the object is no longer below the instance, so destroying the
        // instance would not remove it; it needs its own action.
        deleteActions.push_back([self] {
            if (engine::Transform* t = self.Get()) t->GetObject().GetScene().Destroy(&t->GetObject());
        });
        engine::Ref<engine::Renderer> rendererRef(renderer);
        // The material is a raw pointer, handed out only while the renderer it came from still
        // lives.
        objectMaterials_.push_back([rendererRef, material]() -> engine::Material* { return rendererRef.Get() ? material : nullptr; });
        if (assignItem) assignItem(part, ItemInfo(&transform.GetObject(), mesh, material, ElementTypeOf(part, transform.Name()), id));
    }
    for (engine::Transform* child : transform.Children()) SetupStaticObjects(*child, assignItem);
}

void CreatorStaticComponent::ApplyMaterialSettings() {
    engine::Texture2D* tex = variationItem ? variationItem->GetTexture() : nullptr;
    if (tex) GraphicsHelp::MoveTextureInRange(tex, 0, 246);
    for (const auto& getter : objectMaterials_) {
        engine::Material* material = getter();
        if (!material) continue;
        // The setting runs first, so the gradient and pattern values written after it win. Without
        // a variation texture the gradient is set to null.
        if (materialSetting_) materialSetting_(material);
        material->SetTexture("_ItemGradient", tex);
        material->SetFloat("_UsePattern", 0.0f);
    }
}

void CreatorStaticComponent::Update() {
    engine::Object* instance = localInstance_.Get();
    if (instance) {
        ToggleRenderer(instance->GetTransform(), true);
        // Emptied before the walk so that a repeated Update does not run actions or colour
        // materials left from the one before.
        positionAction_.clear();
        objectMaterials_.clear();
        SetupStaticObjects(instance->GetTransform(), assignItemCallback_);
    }
    for (const auto& action : positionAction_) action();
    ApplyMaterialSettings();
    IsUpdated = true;
}

void CreatorStaticComponent::Destroy() {
    if (variationItem) variationItem->ReleaseTexture();
    RunDeleteActions();
}

void CreatorStaticComponent::Unload() {
    if (CharacterItemManager* catalogue = Catalogue()) catalogue->UnloadItem(id);
}

} // namespace qv
