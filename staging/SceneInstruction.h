#pragma once
// The instruction of type "scene": it puts a location of the content catalogue on stage with up to
// two actors at named locations, takes over the location's walkable grid, key light, look-at
// target and ambience, and stays the parent of every following instruction until the next scene.
// In the foreground it holds the playhead for 2 s (or an overriding camera's time); in the
// background its ambience loops while later indexes play. Main thread only.
#include "manuscript/InstructionBase.h"
#include "staging/ActorData.h"
#include "staging/IAnimationCommand.h"
#include "staging/ISceneInForce.h"
#include "staging/LogicalGrid.h"

#include "content/SceneInstanceRef.h"

#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Texture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Object;
class Transform;
} // namespace engine

namespace qv {

class AudioSourceContainer;
class DefaultCameraBehaviour;
class ContentInstance;
class InstructionKindRegistry;
class LocationContent;
class SceneInstance;
struct AudioMetaData;

class SceneInstruction : public InstructionBase, public ISceneInForce {
public:
    static constexpr const char* TYPE = "scene";
    static constexpr float HIPS_SITTING_Y = 0.5f;
    static constexpr float HIPS_SITTING_BED_Y = 0.73f;
    static constexpr float BASE_SITTING_SCOOT_DISTANCE = 0.22f;
    static constexpr float BASE_SITTING_BED_SCOOT_DISTANCE = 0.25f;
    // Volume units per second of the ambience fades.
    static constexpr float AMBIENCE_FADE_SPEED = 0.5f;
    // The user picture's extensions, in the order they are looked for.
    static constexpr const char* USER_TEXTURE_EXTENSIONS[] = {".png", ".jpeg", ".jpg", ".heic"};

    using ActorEntry = std::pair<std::string, std::shared_ptr<ActorData>>;

    SceneInstruction();
    ~SceneInstruction() override;

    // Registers the kind (and the grid component the content files carry); idempotent.
    static void Register(InstructionKindRegistry& registry);

    // InstructionBase.
    CameraDataList GetDefaultCameraData(InstructionTrack* mainTrack) override;
    std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack* mainTrack) override;
    engine::Json GetDefaultCameraAction() override;
    float GetDefaultVolume() override;
    void SetCameraTime(CameraActionBase* cameraAction) override;
    void InitType() override;
    void Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                    AnimatorInstance* animator, AnimatorInstance* extrasAnimator, AnimatorInstance* dovinaAnimator) override;
    void InitializeParameters() override;
    void PlayAtTime(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t relativeStartTimeMS) override;
    void UnselectActivePlaying(InstructionBase* nextPlaying) override;
    void StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t relativeStartTimeMS,
                      CameraActionBase* previousAction, CameraActionBase* cameraAction) override;
    bool IsDonePlaying(std::int32_t playedTimeMS) override;
    void SetAnimationPreview(InstructionBase* previousScene, float previewTime) override;
    void OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) override;
    void SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                        std::int32_t relativeStartTimeMS) override;
    void UnselectInternal() override;
    void OnPlaybackStopped(InstructionTrack* mainTrack) override;
    void SelectBackward(const SelectionCallback& onSelect) override;
    bool IsValid(InstructionTrack* mainTrack) override;
    engine::Routine CheckMissingContent(engine::Json& missingContent) override;
    std::int32_t CalculatePresentationTimeMS(InstructionTrack* mainTrack) override;
    std::vector<std::shared_ptr<AudioCurve>> GetAudioCurves(InstructionTrack* mainTrack) override;

    // ISceneInForce: what the dialogue lines and actions in its span use.
    ActorData* GetActor(const std::string& id) override;
    std::optional<std::string> GetOppositeCharacterID(const std::string& id) override;
    std::size_t ActorCount() const override { return Actors.size(); }
    std::vector<ActorData*> ActorsOnStage() const override;
    void TriggerExtraLookAt(engine::Object* target, const engine::Vector3& targetCenterOfMass,
                            std::int32_t durationMS) override;
    void UpdateActorPositions() override;
    void OrientCharacters() override;
    DefaultCameraBehaviour* CameraBehaviour() override;
    CameraData SceneCameraMeta() const override;
    bool ShowSceneInstance(bool shown) override;
    bool HasSceneInstance() const override { return static_cast<bool>(sceneInstance); }
    bool HasWalkableGrid() const override { return gridInstance.Get() != nullptr; }
    CameraOptions::LocationList Locations() const override;
    std::optional<std::vector<std::string>> GetAdjacentLocations(const std::string& locationID) const override;
    int LookatOverrideBehaviour() const override;
    engine::Transform* GetTargetToLookAt() const override { return targetToLookAt.Get(); }
    void SetIsVoiceRecording(bool recording) override { InstructionBase::SetIsVoiceRecording(recording); }

    // What the other instructions and the camera actions use.
    const std::vector<ActorEntry>& IterateActors() const { return Actors; }
    // A duplicate id throws std::invalid_argument.
    void AddActor(const std::string& id, std::shared_ptr<ActorData> actor);
    ActorData* GetActor(const std::string& id) const;
    std::optional<std::string> GetOppositeCharacterID(const std::string& id) const;
    ActorData* GetActorAtLocation(const std::string& locationId) const;
    LogicalGrid* GetLogicalGrid() const { return gridInstance.Get(); }
    engine::Transform* GetKeyLight() const { return keyLight.Get(); }
    SceneInstance* GetSceneInstance() const { return sceneInstance.Get(); }
    engine::Object* GetGridVisualizerGroup() const { return gridVisualizerGroup.Get(); }
    float GetVolume() const { return volume; }
    bool IsFadingAmbience() const { return isFadingMusic; }
    int PendingContentRequests() const { return pendingContentRequests; }
    void FadeInAmbience();
    void FadeOutAmbience();
    // The scene instance's effects and extras reset to, or played from, a time of the scene.
    void ResetSceneEffects(std::int32_t atTimeMS);
    // Extras on walking locations get their path over the walkable grid; the others stand.
    void GiveExtrasTheirPaths();
    void PlaySceneEffects(std::int32_t atTimeMS);
    // |currentTimeMS - relativeStartTimeMS|.
    static std::int32_t SceneTimeMS(std::int32_t currentTimeMS, std::int32_t relativeStartTimeMS);

    // The file name of the user picture with this extension; none unless the instruction's GUID is
    // a GUID in its plain 36-character form.
    std::optional<std::string> UserTextureFileName(const std::string& extension) const;

private:
    struct PendingActor {
        std::string id;
        engine::Json actorToken;
        engine::Json locationToken;
    };

    void AddContentRequest();
    void EndContentInstantiateRequest();
    void OnSceneInstantiated(ContentInstance* instance, InstructionTrack* mainTrack, ManuscriptLoadState* loadState,
                             IFileWrapper* fileWrapper, AnimatorInstance* animator, AnimatorInstance* extrasAnimator,
                             AnimatorInstance* dovinaAnimator, std::vector<PendingActor> pending);
    void OnActorInstantiated(ContentInstance* instance, const PendingActor& actor, AnimatorInstance* animator,
                             AnimatorInstance* dovinaAnimator);
    void CopyGrid();
    void FindSceneObjects();
    void MoveActorToLocation(ActorData& actor);
    engine::Vector3 AdjustPositionForInteractions(const ActorData& actor, const LocationContent& location) const;
    void AdjustActorPosByStance(ActorData& actor);
    void GetStanceAdjustedPosition(ActorData& actor, float hips, float scoot);
    AnimationCommandPtr MakeSceneIdle(ActorData& actor, float offset) const;
    void PlayIdleOnActors(CameraActionBase* previousAction, CameraActionBase* cameraAction);
    void SetPreviewCameraBackground(bool sceneColour);
    engine::Routine LoadUserTexture(IFileWrapper* fileWrapper);
    engine::Routine FadeInRoutine();
    engine::Routine FadeOutRoutine();
    void DeleteUserTextures(IFileWrapper* fileWrapper);
    std::string SceneID() const;
    // The live scene's ambience; null once the scene is gone.
    AudioSourceContainer* AmbienceSource() const;
    void ReportFailure(const std::exception& e) const;

    std::string idleAnimationName = "idle";
    // Owned by the content database, which may destroy it between frames.
    SceneInstanceRef sceneInstance;
    // The shot computation the scene instance names, made when it arrives.
    std::unique_ptr<DefaultCameraBehaviour> cameraBehaviour;
    engine::Json sceneJtoken;
    engine::Json actor1JToken;
    engine::Json actor2JToken;
    std::int32_t instructionPlayTimeMS = 2000;
    engine::Ref<engine::Transform> keyLight;
    int pendingContentRequests = 0;
    bool isFadingMusic = false;
    std::shared_ptr<AudioMetaData> audioData;
    engine::Ref<engine::Transform> targetToLookAt;
    engine::Ref<LogicalGrid> gridInstance;
    engine::Ref<engine::Object> gridVisualizerGroup;
    bool extrasEnabled = false;
    bool extrasAttentive = false;
    bool hasUserTexture = false;
    std::unique_ptr<engine::Texture2D> userTexture;
    float volume = 0.0f;
    bool userOverrideVolume = false;
    std::vector<ActorEntry> Actors;
    float minDistance = 0.7f;
    float maxDistance = 1.0f;
    // The manuscript's file store, for the user picture.
    IFileWrapper* fileStore = nullptr;
    InstructionTrack* track = nullptr;
};

} // namespace qv
