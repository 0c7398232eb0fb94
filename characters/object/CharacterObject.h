#pragma once
// A live character of the application's own kind, assembled from creator items: a skeleton item
// and one part component per body part, built from a character template's "definition". In the
// creator only the parts whose item or variation changed are rebuilt; a bake rebuilds all.
// Main thread only; the catalogue answers item requests within the call.
#include "characters/data/CharacterParts.h"
#include "characters/data/ExtendedJObject.h"
#include "characters/items/ICreatorCharacter.h"
#include "characters/items/SerializedTransformDictionary.h"
#include "characters/object/CreatorBaseComponent.h"
#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Animator;
class AnimatorController;
class SkinnedMeshRenderer;
class Texture2D;
}

namespace qv {

class AnimationOperation;
class CharacterItemManager;
class CreatorAnimationSystem;
class ItemVariation;

enum class UpdateCharacterMode : int { CreatorMode = 0, BakeMode = 1, ManuscriptMode = 2 };

class CharacterObject : public ICreatorCharacter {
public:
    static constexpr const char* RootBone = "Mid_Root_Jnt_00";
    static constexpr const char* HipBone = "Mid_Spine_Jnt_00";

    struct UpdateInstruction {
        CharacterParts Part;
        std::string ID;
        std::string Variation;
    };
    using ItemInfo = CreatorBaseComponent::ItemInfo;
    using BindPoses = std::map<std::string, engine::Matrix4x4>;
    using Rotations = std::map<std::string, engine::Quaternion>;

    // The part of a definition key ("head", ...); none for a key of no part.
    static std::optional<CharacterParts> PartOfKey(const std::string& key);
    static std::string KeyOfPart(CharacterParts part);

    // Loads the skeleton item (for a template: "skeleton." + its "gender" + ".avatar.default").
    CharacterObject(CharacterItemManager& catalogue, const std::string& avatarID, UpdateCharacterMode updateMode,
                    bool editorMode = false);
    // Tears down what is left.
    ~CharacterObject() override;
    CharacterObject(const CharacterObject&) = delete;
    CharacterObject& operator=(const CharacterObject&) = delete;

    virtual void UpdateCharacterTemplate(const ExtendedJObject& characterTemplate, bool editorMode = false);
    virtual void DestroyCharacter();
    virtual void ItemsLoaded();

    // Gives the skeleton's animator the controller and adds the creator's animation queue and
    // facial animation to the skeleton object (creator characters).
    void InitializeAnimations(std::shared_ptr<const engine::AnimatorController> controller);
    // Queues an animation; a null one is ignored.
    void AddCharacterAnimation(std::shared_ptr<AnimationOperation> operation);
    void ToggleAnimation(bool on);
    CreatorAnimationSystem* AnimationSystem() const;

    void UnloadComponentWithID(const std::string& id);
    void UnloadComponent(const std::string& itemId) override { UnloadComponentWithID(itemId); }

    void AssignItemCallback(CharacterParts part, const ItemInfo& info);
    void AssignComponent(CharacterParts part, std::unique_ptr<CreatorBaseComponent> component);
    void UpdateComponents();

    // The part's reported objects; one empty entry for a part never loaded.
    std::vector<ItemInfo> GetComponentInfo(CharacterParts part) const;
    CreatorBaseComponent* GetComponent(CharacterParts part) const;
    // The object of the part's first reported entry; null for none.
    engine::Object* PartObject(CharacterParts part) const;
    template <class T>
    T* GetItemCommand(CharacterParts part) const {
        return dynamic_cast<T*>(GetComponent(part));
    }
    template <class T>
    T* GetItemComponent(CharacterParts part) const {
        const auto it = itemObjects_.find(part);
        if (it == itemObjects_.end() || it->second.empty()) return nullptr;
        engine::Object* object = it->second.front().GetParentGO();
        return object ? object->template GetComponent<T>() : nullptr;
    }
    template <class T>
    std::vector<T*> GetItemSubComponents(CharacterParts part) const {
        std::vector<T*> out;
        const auto it = itemObjects_.find(part);
        if (it == itemObjects_.end()) return out;
        for (const ItemInfo& info : it->second) {
            if (engine::Object* object = info.GetParentGO()) {
                for (T* c : object->template GetComponents<T>()) out.push_back(c);
            }
        }
        return out;
    }

    engine::Texture2D* GetSkinVariation() const;
    const BindPoses& GetBindPoses() const { return *outputBindPoses_; }
    const BindPoses& GetSkeletonBindPoses() const { return bindPoses_; }
    SerializedTransformDictionary& Bones() { return bones_; }
    const Rotations& InitialRotations() const { return initialRotations_; }
    engine::Object* AvatarObject() const;
    CharacterItemManager* Catalogue() const;

    bool IsAvatarReady() const { return isAvatarReady_; }
    const std::optional<ExtendedJObject>& SavedDefinition() const { return savedDefinition_; }
    // A rename in the library while the character is open: its later saves keep the new name.
    void RenameSavedDefinition(const std::string& name, const std::string& icon) {
        if (!savedDefinition_) return;
        savedDefinition_->Data()["name"] = name;
        savedDefinition_->Data()["icon"] = icon;
    }
    UpdateCharacterMode UpdateMode() const { return updateMode_; }
    bool IsBeingUpdated() const { return isBeingUpdated_; }
    bool FirstStartup() const { return firstStartup_; }

    void RegisterUpdateHandler(std::function<void(const ExtendedJObject&)> handler) { updateCompletionHandler_ = std::move(handler); }
    void UnregistersUpdateHandler() { updateCompletionHandler_ = nullptr; }
    void RegisterAnimationChangedHandler(std::function<void(const std::string&)> handler) { animationChangedHandler_ = std::move(handler); }
    void UnregisterAnimationChangedHandler() { animationChangedHandler_ = nullptr; }
    void AnimationChanged(const std::string& animationID) const {
        if (animationChangedHandler_) animationChangedHandler_(animationID);
    }

    // How many times each part's component was built, for callers that follow rebuilds.
    const std::map<CharacterParts, int>& BuildCounts() const { return buildCounts_; }

protected:
    void LoadPart(const UpdateInstruction& instruction, const CreatorBaseComponent::MaterialSetting& materialSetting,
                  std::vector<CharacterParts> dependencies);
    void InitializeComponent(CCItem* item, const UpdateInstruction& instruction,
                             const CreatorBaseComponent::MaterialSetting& materialSetting,
                             std::vector<CharacterParts> dependencies);
    void UpdateComponent(CreatorBaseComponent* component);
    void ReleaseSkin();

    engine::Ref<CharacterItemManager> catalogue_;
    bool isAvatarReady_ = false;
    std::optional<ExtendedJObject> savedDefinition_;
    UpdateCharacterMode updateMode_;
    bool isBeingUpdated_ = false;
    bool editorMode_ = false;
    std::map<CharacterParts, std::unique_ptr<CreatorBaseComponent>> itemComponents_;
    std::map<CharacterParts, std::vector<ItemInfo>> itemObjects_;
    BindPoses bindPoses_;
    // The skeleton's own map until a component replaces it with its own.
    std::shared_ptr<BindPoses> outputBindPosesStore_;
    const BindPoses* outputBindPoses_ = &bindPoses_;
    SerializedTransformDictionary bones_;
    Rotations initialRotations_;
    int componentsToLoad_ = 0;
    bool firstStartup_ = true;
    bool destroyed_ = false;
    std::shared_ptr<ItemVariation> skinVariation_;
    engine::Ref<engine::Texture2D> skinTexture_;
    std::function<void(const ExtendedJObject&)> updateCompletionHandler_;
    std::function<void(const std::string&)> animationChangedHandler_;
    std::map<CharacterParts, int> buildCounts_;
    std::shared_ptr<const engine::AnimatorController> animatorController_;
    engine::Ref<CreatorAnimationSystem> animationSystem_;
    // The part of the last answer of an application, whose reaction plays when it completes.
    std::optional<CharacterParts> lastAssignedPart_;
};

} // namespace qv
