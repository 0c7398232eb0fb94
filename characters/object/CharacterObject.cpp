/*
 * Turns a character template into live parts on a skeleton and keeps them in step with later
 * templates. The constructor loads the skeleton and records its bones; UpdateCharacterTemplate
 * then picks the entries to build and sends each through LoadPart, InitializeComponent and
 * AssignComponent. AssignComponent counts the answers down, and the last one picks an animation
 * reaction and calls ItemsLoaded, which chooses the skin texture, updates the new components and
 * reports completion. Parts share the bone table, the bind poses and the list of objects they
 * reported. InitializeAnimations has to come before the first template if that one is to trigger a
 * reaction.
 */
#include "characters/object/CharacterObject.h"

#include "characters/graphics/ShaderHelp.h"
#include "characters/items/CCItem.h"
#include "characters/items/CharacterAvatarMeta.h"
#include "characters/items/CharacterItemManager.h"
#include "characters/items/ItemVariation.h"
#include "animation/actors/FacialAnimation.h"
#include "characters/object/AnimationOperation.h"
#include "characters/object/CreatorAnimationSystem.h"
#include "characters/object/CreatorAvatarComponent.h"
#include "characters/object/CreatorPartShader.h"
#include "characters/object/CreatorMeshComponent.h"
#include "characters/object/CreatorStaticComponent.h"
#include "characters/object/CreatorTextureComponent.h"
#include "characters/object/CreatorVoiceComponent.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Renderer.h"
#include "host/helpers/MemHelp.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

// PartOfKey searches this list, so a part left out of it can't be reached from a template key.
constexpr CharacterParts kAllParts[] = {
    CharacterParts::Avatar, CharacterParts::Head,     CharacterParts::Hair,        CharacterParts::Top,
    CharacterParts::Bottom, CharacterParts::Shoes,    CharacterParts::Facialhair,  CharacterParts::Eyes,
    CharacterParts::Accessories, CharacterParts::Lips, CharacterParts::Makeup,     CharacterParts::Eyebrows,
    CharacterParts::Gums,   CharacterParts::Voice};

std::string Lower(std::string_view text) {
    std::string out(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A missing key, a value that isn't a string and an entry that isn't an object all read as empty
// text, so callers need just one check.
std::string TextOf(const engine::Json& entry, const char* key) {
    if (!entry.is_object()) return {};
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Searches depth first, a node before its children, and includes the root itself. If two
// transforms share a name, the first one met in that order wins.
engine::Transform* FindByName(engine::Transform& root, const std::string& name) {
    if (root.Name() == name) return &root;
    for (engine::Transform* child : root.Children()) {
        if (engine::Transform* found = FindByName(*child, name)) return found;
    }
    return nullptr;
}

} // namespace

// Compares the lowered part name with the key as given. The key itself isn't lowered, so "head"
// matches and "Head" doesn't.
std::optional<CharacterParts> CharacterObject::PartOfKey(const std::string& key) {
    for (CharacterParts part : kAllParts) {
        if (Lower(CharacterPartName(part)) == key) return part;
    }
    return std::nullopt;
}

std::string CharacterObject::KeyOfPart(CharacterParts part) { return Lower(CharacterPartName(part)); }

// The skeleton goes through the same LoadPart path as other parts, but isBeingUpdated_ is still
// false, so AssignComponent stores it without counting it. If the avatar object, its bone table or
// the root bone is missing, isAvatarReady_ stays false and UpdateComponents does nothing.
CharacterObject::CharacterObject(CharacterItemManager& catalogue, const std::string& avatarID, UpdateCharacterMode updateMode,
                                 bool editorMode)
    : catalogue_(&catalogue), updateMode_(updateMode), editorMode_(editorMode) {
    CreatorPartShader::Register();
    LoadPart({CharacterParts::Avatar, avatarID, ""}, nullptr, {});
    engine::Object* avatar = AvatarObject();
    auto* meta = avatar ? avatar->GetComponent<CharacterAvatarMeta>() : nullptr;
    if (!meta || !meta->Bones) return;
    // The table names the bones; the transforms are this copy's own, found by name under it.
    std::vector<std::pair<std::string, engine::Transform*>> table;
    for (const std::string& name : meta->Bones->GetKeys()) {
        // A name in the table with no transform under this skeleton is dropped, so bones_,
        // bindPoses_ and initialRotations_ hold the same set of names.
        if (engine::Transform* bone = FindByName(avatar->GetTransform(), name)) table.emplace_back(name, bone);
    }
    engine::Transform* root = nullptr;
    for (const auto& [name, bone] : table) {
        if (name == RootBone) root = bone;
    }
    // Bind poses are relative to the root bone, so without it none can be computed and the three
    // maps stay empty.
    if (!root) return;
    for (const auto& [name, bone] : table) {
        // Read right to left: root space to world, then world to bone space. With the root at x =
        // 1 and the bone at x = 3, both unrotated and unscaled, a point at x = 5 in root space is
        // at 6 in the world and at 3 for the bone. The root's own entry comes out as the identity.
        bindPoses_[name] = bone->WorldToLocalMatrix() * root->LocalToWorldMatrix();
        initialRotations_[name] = bone->Rotation();
        bones_.Add(name, engine::Ref<engine::Transform>(bone));
    }
    if (!bindPoses_.empty()) {
        isAvatarReady_ = true;
        outputBindPoses_ = &bindPoses_;
    }
}

CharacterObject::~CharacterObject() {
    // A virtual call from a destructor runs this class's version, so a derived class with its own
    // DestroyCharacter has to tear down before this point.
    if (!destroyed_) DestroyCharacter();
}

CharacterItemManager* CharacterObject::Catalogue() const { return catalogue_.Get(); }

engine::Object* CharacterObject::AvatarObject() const { return PartObject(CharacterParts::Avatar); }

// Uses the first reported object even if the part reported several. A part whose list was cleared
// gives null, like one never loaded.
engine::Object* CharacterObject::PartObject(CharacterParts part) const {
    const auto it = itemObjects_.find(part);
    if (it == itemObjects_.end() || it->second.empty()) return nullptr;
    return it->second.front().GetParentGO();
}

CreatorBaseComponent* CharacterObject::GetComponent(CharacterParts part) const {
    const auto it = itemComponents_.find(part);
    return it == itemComponents_.end() ? nullptr : it->second.get();
}

// With a saved definition, and outside bake mode, just the differing entries are applied;
// otherwise the whole "definition" object is. A changed background colour is reported at once with
// the new template, so the handler can run here and again from ItemsLoaded when parts are rebuilt
// too.
void CharacterObject::UpdateCharacterTemplate(const ExtendedJObject& characterTemplate, bool) {
    std::vector<std::pair<std::string, engine::Json>> entries;
    if (savedDefinition_ && updateMode_ != UpdateCharacterMode::BakeMode) {
        entries = savedDefinition_->FindDifferingEntries(characterTemplate);
        if (savedDefinition_->HasBackgroundColorChanged(characterTemplate, 0.01f) && updateCompletionHandler_) {
            updateCompletionHandler_(characterTemplate);
        }
    } else if (const auto def = characterTemplate.Data().find("definition");
               def != characterTemplate.Data().end() && def->is_object()) {
        for (auto it = def->begin(); it != def->end(); ++it) entries.emplace_back(it.key(), it.value());
    }
    // Stored before any part loads, because InitializeComponent and ItemsLoaded read the skin
    // colour from the saved definition. It is also kept when the template is of another kind and
    // the method stops on the next line.
    savedDefinition_ = characterTemplate;
    if (!characterTemplate.IsQuorvaneCharacter()) return;

    std::vector<UpdateInstruction> instructions;
    for (const auto& [key, value] : entries) {
        // Entries that are null, have neither id nor variation, or name no known part are skipped,
        // and the component already in that slot stays. One of id or variation is enough to go on.
        if (value.is_null()) continue;
        const std::string itemId = TextOf(value, "id"), variation = TextOf(value, "variation");
        if (itemId.empty() && variation.empty()) continue;
        const std::optional<CharacterParts> part = PartOfKey(key);
        if (!part) continue;
        // AssignItemCallback appends and PartObject reads the front, so an old entry left here
        // would hide the new part's object.
        itemObjects_[*part].clear();
        instructions.push_back({*part, itemId, variation});
    }
    // With nothing to build, the method ends without calling ItemsLoaded, so there is no
    // completion report and no reaction.
    if (instructions.empty()) return;

    isBeingUpdated_ = true;
    // Set in full before the loop, since parts answer within LoadPart and each answer lowers the
    // count. Setting it step by step would make an early part look like the last.
    componentsToLoad_ = static_cast<int>(instructions.size());
    for (const UpdateInstruction& instruction : instructions) {
        // Parts to update again after this one. A new head brings along the clothes, hair and face
        // parts listed here, and new hair brings the eyebrows. UpdateComponent follows these lists
        // recursively, so they must not form a cycle.
        std::vector<CharacterParts> dependencies;
        if (instruction.Part == CharacterParts::Head) {
            dependencies = {CharacterParts::Top,    CharacterParts::Eyebrows, CharacterParts::Makeup,     CharacterParts::Hair,
                            CharacterParts::Bottom, CharacterParts::Lips,     CharacterParts::Facialhair, CharacterParts::Shoes};
        } else if (instruction.Part == CharacterParts::Hair) {
            dependencies = {CharacterParts::Eyebrows};
        }
        const CharacterParts part = instruction.Part;
        const bool bake = updateMode_ == UpdateCharacterMode::BakeMode;
        // Part and mode are captured by value, so the setting stays valid when a component keeps
        // it beyond this loop. A part without a matching shader keeps the material's own, and the
        // irradiance map is set only outside a bake.
        CreatorBaseComponent::MaterialSetting setting = [part, bake](engine::Material* material) {
            if (!material) return;
            engine::Shader* shader = bake ? ShaderHelp::GetPartBakeShader(part) : ShaderHelp::GetPartCreatorShader(part);
            if (shader) material->SetShader(shader);
            if (!bake) {
                material->SetTexture("_Irradience", ShaderHelp::GetTextureResource<engine::Texture>(TextureResources::IrradienceMap));
            }
        };
        LoadPart(instruction, setting, std::move(dependencies));
    }
}

// Ends in exactly one InitializeComponent call, with a null item when nothing was found.
// AssignComponent relies on that: a part that never reported would leave the count above zero and
// the application unfinished.
void CharacterObject::LoadPart(const UpdateInstruction& instruction, const CreatorBaseComponent::MaterialSetting& materialSetting,
                               std::vector<CharacterParts> dependencies) {
    CharacterItemManager* catalogue = catalogue_.Get();
    if (instruction.Part == CharacterParts::Voice && updateMode_ == UpdateCharacterMode::CreatorMode) {
        // During the first application the voice is passed on as a missing item, so no voice
        // component is built, but the part still counts towards completion.
        if (firstStartup_ || !catalogue) {
            InitializeComponent(nullptr, instruction, materialSetting, std::move(dependencies));
            return;
        }
        bool answered = false;
        // The callback captures this call's locals by reference, so it must run before LoadVoice
        // returns. It passes a copy of the dependencies, which leaves them intact for the fallback
        // below.
        catalogue->LoadVoice(instruction.ID, instruction.Variation, [&](CCItem* item) {
            answered = true;
            InitializeComponent(item, instruction, materialSetting, dependencies);
        });
        if (!answered) InitializeComponent(nullptr, instruction, materialSetting, std::move(dependencies));
        return;
    }
    bool answered = false;
    if (catalogue) {
        catalogue->LoadItem(instruction.ID, [&](CCItem* item) {
            answered = true;
            InitializeComponent(item, instruction, materialSetting, dependencies);
        });
    }
    // The catalogue answers within the call; one that does not counts as a missing item.
    if (!answered) InitializeComponent(nullptr, instruction, materialSetting, std::move(dependencies));
}

void CharacterObject::InitializeComponent(CCItem* item, const UpdateInstruction& instruction,
                                          const CreatorBaseComponent::MaterialSetting& materialSetting,
                                          std::vector<CharacterParts> dependencies) {
    const CharacterParts part = instruction.Part;
    // The old component is destroyed and unloaded before its successor is built, so the two never
    // exist side by side. The map keeps the emptied slot, which is why readers of itemComponents_
    // test for null.
    if (auto it = itemComponents_.find(part); it != itemComponents_.end() && it->second) {
        it->second->Destroy();
        it->second->Unload();
        it->second.reset();
    }
    std::unique_ptr<CreatorBaseComponent> component;
    if (item) {
        std::string variationId = instruction.Variation;
        // The head takes its variation from the template's skin colour and ignores the one in its
        // own entry. Before any definition is saved, the light gradient is used.
        if (part == CharacterParts::Head) {
            variationId = savedDefinition_ ? savedDefinition_->GetSkinColorProperty() : std::string("skin.gradient.light");
        }
        std::shared_ptr<ItemVariation> variation = item->GetVariation(variationId);
        // The callback holds a plain pointer to this character, so a component must not report
        // objects after the character is gone.
        auto assign = [this](CharacterParts p, const ItemInfo& info) { AssignItemCallback(p, info); };
        // The item's bundle type, not the body part, decides the component class. Only mesh and
        // texture components are handed the dependencies.
        switch (item->BundleType) {
            case BundleType::SkeletonType:
                component = std::make_unique<CreatorAvatarComponent>(instruction.ID, this, part, item, assign);
                break;
            case BundleType::ModelType:
                component = std::make_unique<CreatorMeshComponent>(instruction.ID, this, part, item, variation, bones_,
                                                                   bindPoses_,
                                                                   initialRotations_, materialSetting, assign, dependencies);
                break;
            case BundleType::StaticType:
                component = std::make_unique<CreatorStaticComponent>(instruction.ID, this, part, item, variation, bones_,
                                                                     initialRotations_, materialSetting, assign);
                break;
            case BundleType::TextureType:
                component = std::make_unique<CreatorTextureComponent>(instruction.ID, this, part, item, variation, dependencies);
                break;
            case BundleType::VoiceType:
                component = std::make_unique<CreatorVoiceComponent>(instruction.ID, this, part, item, instruction.Variation);
                break;
            default:
                break;
        }
        if (component) {
            // Counts constructed components, including one that AssignComponent then rejects
            // because it fails Validate.
            ++buildCounts_[part];
        } else if (catalogue_.Get()) {
            // A kind without a component holds no reference either.
            catalogue_.Get()->UnloadItem(instruction.ID);
        }
    }
    AssignComponent(part, std::move(component));
}

void CharacterObject::AssignItemCallback(CharacterParts part, const ItemInfo& info) { itemObjects_[part].push_back(info); }

// Stores the component, or empties the slot if it is null or invalid, and counts the answer either
// way. A failed part therefore doesn't hold up the completion of the others.
void CharacterObject::AssignComponent(CharacterParts part, std::unique_ptr<CreatorBaseComponent> component) {
    const bool hasEntry = itemComponents_.count(part) > 0;
    if (!component) {
        if (hasEntry) itemComponents_[part].reset();
    } else if (component->Validate()) {
        itemComponents_[part] = std::move(component);
    } else {
        // A rejected component gets the same Destroy and Unload as a replaced one, so what it
        // acquired is given back before it is dropped.
        component->Destroy();
        component->Unload();
        if (hasEntry) itemComponents_[part].reset();
    }
    // The skeleton is loaded on its own, outside any application.
    if (part == CharacterParts::Avatar && !isBeingUpdated_) return;
    lastAssignedPart_ = part;
    // Tested before the decrement: with three parts the count reads 3, 2 and 1, and the third
    // answer goes on to complete the application.
    const bool last = componentsToLoad_ == 1;
    --componentsToLoad_;
    if (!last) return;
    if (CreatorAnimationSystem* system = animationSystem_.Get()) {
        // Stays null when there is no head object or it has no skinned renderer, and the animation
        // system is then given a null target.
        engine::SkinnedMeshRenderer* face = nullptr;
        if (engine::Object* head = PartObject(CharacterParts::Head)) face = head->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
        system->UpdateFacialAnimationTarget(face);
        if (updateMode_ == UpdateCharacterMode::CreatorMode) {
            // The first application plays the skeleton's reaction, whatever part came last. Later
            // ones play the reaction of the last part to answer, so a change of several parts
            // gives one reaction, not one for each.
            const CharacterParts reacting = firstStartup_ ? CharacterParts::Avatar : *lastAssignedPart_;
            std::shared_ptr<AnimationOperation> reaction = CreatorAnimationSystem::GetAnimationMapping(reacting);
            auto* voice = reacting == CharacterParts::Voice ? dynamic_cast<CreatorVoiceComponent*>(GetComponent(CharacterParts::Voice)) : nullptr;
            if (reaction && voice && !firstStartup_) {
                // The voice reaction waits for its spoken sample; the rest of the completion goes on.
                engine::Ref<CreatorAnimationSystem> queue = animationSystem_;
                // The callback may hold a voice pointer that is no longer valid, so it checks
                // ready before touching it. The queue is held as a Ref and looked up again, as it
                // may be gone by then.
                voice->PrepareVoice([reaction, queue, voice](bool ready) {
                    CreatorAnimationSystem* target = queue.Get();
                    // Not ready: the part was unloaded meanwhile, and so is its reaction.
                    if (!target || !ready) return;
                    {
                        if (AnimationChannelListPtr channels = voice->GetLipClip()) reaction->SetLipSyncChannels(*channels);
                        // Played only if this character's voice part is still there when the run starts.
                        reaction->SetAnimationAction([queue] {
                            CreatorAnimationSystem* s = queue.Get();
                            CharacterObject* character = s ? s->Character() : nullptr;
                            auto* v = character ? dynamic_cast<CreatorVoiceComponent*>(character->GetComponent(CharacterParts::Voice)) : nullptr;
                            if (v) v->PlayAudio();
                        });
                    }
                    target->Enqueue(reaction);
                });
            } else {
                AddCharacterAnimation(std::move(reaction));
            }
        }
    }
    ItemsLoaded();
}

// The variation gives up its texture before the pointer to it is dropped. GetSkinVariation returns
// null until ItemsLoaded picks a new one.
void CharacterObject::ReleaseSkin() {
    if (skinVariation_) skinVariation_->ReleaseTexture();
    skinVariation_.reset();
    skinTexture_ = nullptr;
}

void CharacterObject::ItemsLoaded() {
    // Without a head component the previous skin is kept. With one, the skin is fetched again even
    // if the head didn't change, because the skin colour may have.
    if (GetComponent(CharacterParts::Head)) {
        ReleaseSkin();
        if (CCItem* head = GetComponent(CharacterParts::Head)->GetCachedItem()) {
            skinVariation_ = head->GetVariation(savedDefinition_ ? savedDefinition_->GetSkinColorProperty() : std::string());
            skinTexture_ = skinVariation_ ? skinVariation_->GetTexture() : nullptr;
        }
    }
    MemHelp::CollectAndUnloadResources();
    // Runs after the skin is chosen, so a component that asks for GetSkinVariation during its
    // update gets the new texture. The flags are cleared afterwards because UpdateComponent still
    // needs to see firstStartup_.
    UpdateComponents();
    isBeingUpdated_ = false;
    firstStartup_ = false;
    if (engine::Object* avatar = AvatarObject()) {
        // InitializeAnimations leaves the animator disabled, and this turns it on once the parts
        // are in place.
        if (auto* animator = avatar->GetComponent<engine::Animator>()) animator->SetEnabled(true);
    }
    if (updateCompletionHandler_ && savedDefinition_) updateCompletionHandler_(*savedDefinition_);
}

void CharacterObject::UpdateComponents() {
    if (!isAvatarReady_) return;
    for (auto& [part, component] : itemComponents_) {
        if (component && !component->IsUpdated) UpdateComponent(component.get());
    }
}

// Updates the component and then the parts that depend on it, even those already marked as
// updated. New hair alone, for example, updates the hair and then the existing eyebrows again.
void CharacterObject::UpdateComponent(CreatorBaseComponent* component) {
    if (!component || !component->Validate()) return;
    component->Update();
    if (auto* mesh = dynamic_cast<CreatorMeshComponent*>(component); mesh && mesh->HasBindChanged) {
        // A copy is kept so the poses outlive the mesh component they came from. The previous copy
        // is freed here, so a reference from GetBindPoses must not be held across an update.
        outputBindPosesStore_ = std::make_shared<BindPoses>(mesh->BindPoses);
        outputBindPoses_ = outputBindPosesStore_.get();
    }
    // On the first application the dependants are new as well and get their own update from
    // UpdateComponents, so following the lists would only repeat work.
    if (component->Dependencies.empty() || firstStartup_) return;
    for (CharacterParts dependency : component->Dependencies) {
        if (CreatorBaseComponent* next = GetComponent(dependency)) UpdateComponent(next);
    }
}

// A part never loaded gives one empty entry, but a part whose list was cleared and not refilled
// gives an empty vector. Callers have to handle both.
std::vector<CharacterObject::ItemInfo> CharacterObject::GetComponentInfo(CharacterParts part) const {
    const auto it = itemObjects_.find(part);
    if (it == itemObjects_.end()) return {ItemInfo()};
    return it->second;
}

engine::Texture2D* CharacterObject::GetSkinVariation() const { return skinTexture_.Get(); }

// Needs the skeleton object; without it only the controller is stored. An existing animator or
// facial animation is reused, while a queue is added on each call and animationSystem_ follows the
// newest.
void CharacterObject::InitializeAnimations(std::shared_ptr<const engine::AnimatorController> controller) {
    animatorController_ = std::move(controller);
    engine::Object* avatar = AvatarObject();
    if (!avatar) return;
    auto* animator = avatar->GetComponent<engine::Animator>();
    if (!animator) animator = avatar->AddComponent<engine::Animator>();
    if (animatorController_) animator->SetController(animatorController_);
    // Stays off until ItemsLoaded enables it, so if this is called after a template was applied,
    // the animator waits for the next application that builds a part.
    animator->SetEnabled(false);
    animator->SetApplyRootMotion(false);
    auto* system = avatar->AddComponent<CreatorAnimationSystem>();
    auto* face = avatar->GetComponent<FacialAnimation>();
    if (!face) face = avatar->AddComponent<FacialAnimation>();
    system->Initialize(this, animator, face);
    animationSystem_ = system;
}

void CharacterObject::AddCharacterAnimation(std::shared_ptr<AnimationOperation> operation) {
    if (!operation) return;
    if (CreatorAnimationSystem* system = animationSystem_.Get()) system->Enqueue(std::move(operation));
}

void CharacterObject::ToggleAnimation(bool on) {
    if (CreatorAnimationSystem* system = animationSystem_.Get()) system->AnimationsEnabled(on);
}

CreatorAnimationSystem* CharacterObject::AnimationSystem() const { return animationSystem_.Get(); }

void CharacterObject::UnloadComponentWithID(const std::string& id) {
    std::optional<CharacterParts> matched;
    for (auto& [part, component] : itemComponents_) {
        if (!component || component->GetItemID() != id) continue;
        component->Destroy();
        component->Unload();
        // Clears the id in the saved definition too, so a later template naming the same item
        // counts as a difference and the part is built again.
        if (savedDefinition_) savedDefinition_->ClearIDForProperty(KeyOfPart(part));
        matched = part;
    }
    if (matched) itemComponents_[*matched].reset();
}

void CharacterObject::DestroyCharacter() {
    destroyed_ = true;
    // The queue stops first, while the skeleton, the face and the voice it works with still exist.
    if (CreatorAnimationSystem* system = animationSystem_.Get()) system->Shutdown();
    animationSystem_ = nullptr;
    itemObjects_.clear();
    savedDefinition_.reset();
    // Done before the components go, while the head that supplied the variation is still loaded.
    ReleaseSkin();
    // The skeleton last: everything else hangs below its object.
    for (auto it = itemComponents_.rbegin(); it != itemComponents_.rend(); ++it) {
        if (!it->second || it->first == CharacterParts::Avatar) continue;
        it->second->Destroy();
        it->second->Unload();
    }
    if (auto avatar = itemComponents_.find(CharacterParts::Avatar); avatar != itemComponents_.end() && avatar->second) {
        avatar->second->Destroy();
        avatar->second->Unload();
    }
    itemComponents_.clear();
    outputBindPosesStore_.reset();
    // The copy this may have pointed to has just been freed. Pointing back at the skeleton's own
    // map keeps GetBindPoses valid after the teardown.
    outputBindPoses_ = &bindPoses_;
    MemHelp::CollectAndUnloadResources();
}

} // namespace qv
