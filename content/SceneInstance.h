#pragma once
// A scene brought to life: the content file's tree with its locations (the scene's own camera
// first), picture surfaces, camera and look-at behaviour, clear colour and ambience, and the
// background extras placed at its extra locations; its scene effects and extras follow the
// playhead. Main thread only.
#include "content/AudioSourceContainer.h"
#include "content/CameraBehaviour.h"
#include "content/ContentInstance.h"
#include "content/IAnimatedExtra.h"
#include "content/IVFX.h"
#include "content/LocationContent.h"
#include "content/LookatBehaviour.h"
#include "content/SceneInstanceRef.h"
#include "content/SceneMeta.h"
#include "engine/Color.h"
#include "engine/Ref.h"
#include "host/startup/IContentManager.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Texture;
class Transform;
} // namespace engine

namespace qv {

class AnimatorInstance;
class ExtraCharacterDatabase;
class SceneContent;
class UserTexture;

class SceneInstance : public ContentInstance {
public:
    inline static const std::string CAMERA_LOCATION_ID = "EstablishingLocation";
    inline static const std::string CAMERA_LOCATION_NAME = "Establishing Spot";

    // A loaded extra with the content id it was instantiated under, which is the id it is released by.
    struct Extra {
        std::shared_ptr<LocationContent> location;
        std::string contentID;
        ContentInstance* instance = nullptr;
        // Where in its idle the extra starts, as a fraction: the extras' idles are spread evenly.
        float idleOffset = 0.0f;
    };
    using Action = std::function<void()>;

    SceneInstance(NodePtr rootNode, ResourceType type, SceneContent* contentData, std::shared_ptr<AudioMetaData> ambience);

    // Weak: the scene tree can go before the instance does.
    engine::Ref<SceneMeta> MetaData;
    SceneContent* contentData = nullptr;
    std::shared_ptr<const SceneContent> contentRecord;  // keeps contentData alive when the record is shared
    std::vector<std::shared_ptr<LocationContent>> availableLocations;
    // The effects found under the root's "Effects" child, in listing order.
    std::vector<engine::Ref<IVFX>> vfxScripts;
    // The shown extras' animation, in placing order.
    std::vector<engine::Ref<IAnimatedExtra>> animatedExtras;
    std::vector<engine::Ref<UserTexture>> userTextures;
    bool userTextureEnabled = false;
    std::unique_ptr<AudioSourceContainer> audioSource;
    engine::Ref<engine::Object> audioSourceObject;
    int randomSeed = 0;
    bool unloadExtras = false;
    engine::Color CameraClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    CameraBehaviourTypes CameraBehaviourType = CameraBehaviourTypes::Default;
    LookatBehaviourTypes LookatOverrideBehaviour = LookatBehaviourTypes::Default;

    // The absolute value of the scene id's two-lane 32-bit hash over its UTF-16 units.
    static int SeedOf(const std::string& id);

    // The handle others keep across frames; it reads null once this instance is destroyed.
    SceneInstanceRef GetHandle() const { return SceneInstanceRef(alive_); }

    AudioSourceContainer* GetAudioSource() const override { return audioSource.get(); }
    void SetActive(bool active) override;
    // Also releases the extras: the database frees the instance right after.
    void Destroy() override;
    void SetUserTexture(engine::Texture* texture);
    void DisableUserTextures();

    void SetLocationWeights(const ExtraCharacterDatabase& extraDatabase);
    // Asks the database for one extra per extra location; every add is matched by one end.
    void LoadExtras(IContentManager<ContentBase>& database, ManuscriptLoadState* loadState,
                    ExtraCharacterDatabase& extraDatabase, AnimatorInstance* animatorInstance, Action addRequest,
                    Action endRequest);
    // Releases the extras by their content ids, once the scene itself was destroyed.
    void UnloadExtras();
    void DisableExtras();
    // Moves each loaded extra to its location and shows it when `extrasEnabled`; their idles start
    // spread evenly over the idle's length.
    void EnableExtras(ExtraCharacterDatabase* extraDatabase, bool extrasEnabled, bool extrasAttentive = false);
    // Every shown extra turns its head towards the target.
    void TriggerExtraLookAt(engine::Transform* target, const engine::Vector3& targetCenterOfMass, std::int32_t durationMS);
    // Effects, then extras, that are not playing start from timeMS; nothing while the meta
    // component is inactive.
    void PlayAllEffects(std::int32_t timeMS);
    // Every effect and extra shows the still state at timeMS.
    void ResetAllEffects(std::int32_t timeMS);
    // Every effect stops; the extras are left alone.
    void StopAllEffects();
    // Every extra stops.
    void StopAllExtras();
    // The scene effects of one object's components, each initialised.
    static std::vector<engine::Ref<IVFX>> GetComponentsOfType(engine::Object& object);
    const std::vector<Extra>* GetExtras() const { return extras_ ? &extras_->entries : nullptr; }

    std::string GetLocationAtPosition(const engine::Vector3& position) const;
    std::optional<std::vector<std::string>> GetAdjacentLocations(const std::string& id) const;
    LocationContent* GetLocationByID(const std::string& id) const;
    LocationContent* GetLocationByIndex(int index) const;
    const std::vector<std::shared_ptr<LocationContent>>& GetAllLocationsInScene() const { return availableLocations; }
    SceneContent* GetContentData() const { return contentData; }
    static void GetChildrenRecursive(engine::Transform& transform, std::vector<engine::Transform*>& list);

private:
    struct ExtraTable {
        std::vector<Extra> entries;
    };
    void GatherLocations();
    void GatherEffects();
    // The component the effect routines run on; null once the tree is gone.
    SceneMeta* RoutineOwner() const;

    std::shared_ptr<ExtraTable> extras_;
    // What the handles watch: holds this instance until Destroy clears it; goes with the instance.
    std::shared_ptr<SceneInstance*> alive_ = std::make_shared<SceneInstance*>(this);
    IContentManager<ContentBase>* database_ = nullptr;
};

} // namespace qv
