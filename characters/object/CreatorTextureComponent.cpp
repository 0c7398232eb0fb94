/*
 * Paints a part onto the head by changing the head's shared material instead of building a mesh.
 * The constructor picks one material action by part, and Update runs it with the variation's
 * texture if a head is there. Actions that change the gradient copy the current one with a band
 * replaced, so bands written by other parts carry over. Destroy undoes the attached textures and
 * gives back the last gradient this part made.
 */
#include "characters/object/CreatorTextureComponent.h"

#include "characters/graphics/GraphicsHelp.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/items/CCItem.h"
#include "characters/items/CharacterItemManager.h"
#include "characters/items/ItemVariation.h"
#include "characters/object/AttachTextureMeta.h"
#include "characters/object/CharacterObject.h"
#include "engine/Color.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace qv {

namespace {

// The material must not be null. The result is null when the slot is empty or holds another kind
// of texture.
engine::Texture2D* CurrentGradient(engine::Material* material) {
    return dynamic_cast<engine::Texture2D*>(material->GetTexture("_ItemGradient"));
}

} // namespace

CreatorTextureComponent::CreatorTextureComponent(std::string itemId, CharacterObject* owner, CharacterParts itemPart, CCItem* item,
                                                 std::shared_ptr<ItemVariation> variation, std::vector<CharacterParts> dependencies)
    : CreatorBaseComponent(std::move(itemId), owner, itemPart, std::move(variation)) {
    Dependencies = std::move(dependencies);
    if (item) characterItem_ = item->GetSceneObject();
    // Without a variation there is nothing to paint: no action is stored and valid is not set
    // here.
    if (!variationItem) return;
    variationTexture_ = variationItem->GetTexture();
    switch (part) {
        case CharacterParts::Hair:
            // The stored actions capture this, so the component has to stay at its address for as
            // long as they can run.
            materialActions_[part] = [this](engine::Material* m, engine::Texture2D*) { SetAttachedTextures(m, "_HairTex", {-1, -1}, {2, 2}); };
            break;
        case CharacterParts::Facialhair:
            materialActions_[part] = [this](engine::Material* m, engine::Texture2D*) {
                SetAttachedTextures(m, "_FacialHairTex", {-0.5f, -0.5f}, {2, 2});
            };
            break;
        case CharacterParts::Lips:
            materialActions_[part] = [this](engine::Material* m, engine::Texture2D* t) { ReplaceGradient(m, t, kLipRows); };
            break;
        case CharacterParts::Makeup:
            materialActions_[part] = [](engine::Material* m, engine::Texture2D* t) {
                m->SetTexture("_Makeup", t);
                m->SetTextureOffset("_Makeup", {0, 0.355f});
                m->SetTextureScale("_Makeup", {4, -4});
            };
            break;
        case CharacterParts::Eyebrows:
            materialActions_[part] = [this](engine::Material* m, engine::Texture2D* t) {
                // The hair's texture is read when the action runs, so a new hair colour reaches
                // the brows only once the brows are applied again. Going through the base type
                // lets mesh hair and painted hair serve alike; with no hair component the band is
                // filled with black.
                CreatorBaseComponent* hair = character ? character->GetComponent(CharacterParts::Hair) : nullptr;
                engine::Texture2D* current = CurrentGradient(m);
                engine::Texture2D* combined = nullptr;
                if (hair) {
                    combined = GraphicsHelp::InsertTextureIntoRange(current, hair->VariationTexture(), 0, kBrowRows, kBandHeight);
                } else {
                    combined = GraphicsHelp::InsertTextureIntoRange(current, engine::Color::Black(), 0, kBrowRows, kBandHeight);
                }
                if (combined) TakeGradient(m, combined);
                m->SetTexture("_BrowTexture", t);
                m->SetTextureOffset("_BrowTexture", {0, 0.5f});
                m->SetTextureScale("_BrowTexture", {4, -4});
            };
            break;
        default:
            break;
    }
    valid = true;
}

void CreatorTextureComponent::ReplaceGradient(engine::Material* material, engine::Texture2D* band, int rows) {
    // The source is whatever gradient the material holds now, perhaps one made by another part.
    // With rows 123 and height 30, rows 123 to 152 are replaced, clear of the brows at 59 to 88.
    engine::Texture2D* combined = GraphicsHelp::InsertTextureIntoRange(CurrentGradient(material), band, 0, rows, kBandHeight);
    if (combined) TakeGradient(material, combined);
}

void CreatorTextureComponent::TakeGradient(engine::Material* material, engine::Texture2D* combined) {
    // The material gets the new gradient before the old one is released, so it does not point at a
    // texture back in the pool. If brows made B1 and lips then made L1 from it, applying the brows
    // again makes B2 from L1 and releases B1.
    material->SetTexture("_ItemGradient", combined);
    // One gradient a part: the one an earlier apply made is no more in use once replaced.
    engine::Texture2D* previous = gradient_.Get();
    // If the same texture came back, releasing it would give away the one just set.
    if (previous && previous != combined) GraphicsMemoryPool::ReleaseTexture(previous);
    gradient_ = combined;
}

void CreatorTextureComponent::SetAttachedTextures(engine::Material* material, const std::string& property,
                                                  const engine::Vector2& offset, const engine::Vector2& scale) {
    // The diffuse textures sit on the item's scene object; once that is gone nothing is painted
    // and no delete action is added.
    engine::Object* item = characterItem_.Get();
    if (!item) return;
    for (AttachTextureMeta* meta : item->GetComponents<AttachTextureMeta>()) {
        engine::Texture2D* diffuse = meta->diffuse.Get();
        if (!diffuse || !material) continue;
        // Repeated for each meta with a diffuse texture; TakeGradient releases the result of the
        // round before, so one gradient remains.
        ReplaceGradient(material, variationTexture_.Get(), kPaintedHairRows);
        material->SetTexture(property, diffuse);
        material->SetTextureOffset(property, offset);
        material->SetTextureScale(property, scale);
        // The head's material belongs to the head's renderer: cleared only while that lives.
        engine::Object* headObject = character ? character->PartObject(CharacterParts::Head) : nullptr;
        // The material is held as a raw pointer, and the head's Ref decides whether it may still
        // be touched. Without a head object the action does nothing.
        deleteActions.push_back([ref = engine::Ref<engine::Object>(headObject), material, property] {
            if (ref.Get()) material->SetTexture(property, nullptr);
        });
    }
}

void CreatorTextureComponent::Update() {
    engine::Object* head = character ? character->PartObject(CharacterParts::Head) : nullptr;
    auto* renderer = head ? head->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
    engine::Material* material = renderer ? renderer->SharedMaterial() : nullptr;
    if (material) {
        // Looked up with find because parts without a case in the constructor have no entry, and
        // calling an empty function would throw.
        if (auto action = materialActions_.find(part); action != materialActions_.end() && action->second) {
            action->second(material, variationTexture_.Get());
        }
    }
    // Set even when there was no head to paint, so a headless character still counts this part as
    // done.
    IsUpdated = true;
}

void CreatorTextureComponent::Destroy() {
    RunDeleteActions();
    if (engine::Texture2D* gradient = gradient_.Get()) GraphicsMemoryPool::ReleaseTexture(gradient);
    gradient_ = nullptr;
    if (variationItem) variationItem->ReleaseTexture();
}

void CreatorTextureComponent::Unload() {
    if (CharacterItemManager* catalogue = Catalogue()) catalogue->UnloadItem(id);
}

} // namespace qv
