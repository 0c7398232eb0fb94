#pragma once
// A two-actor interaction (a hug, a push, a handshake ...): one actor of the scene in force
// performs it on the other, who plays the target's role at the same time, mirrored when the
// target stands on the actor's left. It lasts exactly as long as the animation. Instruction type
// "action", in the action track.
#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionKindRegistry.h"
#include "staging/IAnimationCommand.h"

#include "engine/AudioClip.h"
#include "engine/Json.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class ISceneInForce;

// The sounds of an action; kept for stored data, nothing plays them.
struct ActionSound {
    engine::AudioClipPtr foley;
    engine::AudioClipPtr voiceFemale;
    engine::AudioClipPtr voiceMale;
};

class ActionInstruction : public InstructionBase {
public:
    static constexpr const char* TYPE = "action";
    static constexpr const char* CLASS_NAME = "ActionInstruction";
    // The target mirrors the roles once it stands this far left of the actor (local x).
    static constexpr float MIRROR_THRESHOLD = -0.4f;
    static constexpr std::int32_t EXTRAS_LOOK_MS = 1000;

    static void RegisterKind(InstructionKindRegistry& registry);

    CameraDataList GetDefaultCameraData(InstructionTrack* mainTrack) override;
    std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack* mainTrack) override;
    engine::Json GetDefaultCameraAction() override;
    void InitType() override;
    void Initialize(InstructionTrack*, ManuscriptLoadState*, IFileWrapper*, AnimatorInstance*, AnimatorInstance*,
                    AnimatorInstance*) override {}
    void InitializeParameters() override;
    void StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS,
                      CameraActionBase* previousAction, CameraActionBase* cameraAction) override;
    bool IsDonePlaying(std::int32_t playedMS) override { return playedMS >= timeToStopMS; }
    void SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) override;
    void SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                        std::int32_t runningStartTimeMS) override;
    bool IsValid(InstructionTrack* mainTrack) override;
    engine::Routine CheckMissingContent(engine::Json& missingContent) override;
    std::int32_t CalculatePresentationTimeMS(InstructionTrack* mainTrack) override;

    const engine::Json& Character() const { return character; }
    const engine::Json& Action() const { return action; }
    const engine::Json& Target() const { return target; }
    std::int32_t AnimationLengthMS() const { return animationLengthMS; }
    std::int32_t TimeToStopMS() const { return timeToStopMS; }

    // (EndFrame - StartFrame) / 30 s in ms; 0 without metadata.
    std::int32_t CalculateAnimationLength() const;

private:
    void TriggerAnimations(ISceneInForce& scene, CameraActionBase* previousAction, CameraActionBase* cameraAction);
    // Both roles' commands at the offset; false when an actor is missing.
    bool BuildCommands(ISceneInForce& scene, float offset, AnimationCommandPtr& actorCommand,
                       AnimationCommandPtr& targetCommand);
    std::string CharacterID() const;
    std::string TargetID() const;
    std::string ActionID() const;

    engine::Json character;
    engine::Json action;
    engine::Json target;
    std::int32_t animationLengthMS = 0;
    std::int32_t timeToStopMS = 0;
};

} // namespace qv
