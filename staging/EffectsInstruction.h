#pragma once
// The legacy instruction of type "effect": a list of effects that change how the instructions
// after it are shown. "SetStartTime" moves the start point of every following dialogue and action
// animation, "SetFov" sets the factor on every camera's field of view, and the fades draw the next
// instruction in or out through the preview renderer's post-processing material. It has no
// length of its own and lives in the effect track.
//
// The start points and the field-of-view factor it set are put back when it is destroyed (which
// includes the manuscript closing), so they never outlive the effect.
#include "manuscript/InstructionBase.h"

#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Material;
}

namespace qv {

class InstructionKindRegistry;

class EffectsInstruction : public InstructionBase {
public:
    static constexpr const char* TYPE = "effect";
    static constexpr const char* globalShaderPath = "Quorvane/QuorvaneMobile-GlobalPostRender-CG";

    enum class FadeType { None = 0, FadeIn = 1, FadeOut = 2 };

    // The preview renderer's post-processing material; installed by the program.
    using MaterialSource = std::function<std::shared_ptr<engine::Material>()>;
    static void SetPostProcessingMaterialSource(MaterialSource source);
    static bool HasPostProcessingMaterialSource();

    static void RegisterKind(InstructionKindRegistry& registry);

    CameraDataList GetDefaultCameraData(InstructionTrack* mainTrack) override;
    std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack* mainTrack) override;
    engine::Json GetDefaultCameraAction() override;
    void Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                    AnimatorInstance* animator, AnimatorInstance* extrasAnimator, AnimatorInstance* dovinaAnimator) override;
    void InitializeParameters() override;
    void PlayAtTime(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t relativeStartTimeMS) override;
    void UnselectActivePlaying(InstructionBase* /*nextPlaying*/) override {}
    void StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS,
                      CameraActionBase* previousAction, CameraActionBase* cameraAction) override;
    bool IsDonePlaying(std::int32_t /*playedMS*/) override { return true; }
    void SetAnimationPreview(InstructionBase* /*sceneInForce*/, float /*previewTime*/) override {}
    void OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) override;
    void SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                        std::int32_t runningStartTimeMS) override;
    void OnPlaybackStopped(InstructionTrack* mainTrack) override;
    bool IsValid(InstructionTrack* mainTrack) override { return mainTrack != nullptr; }
    engine::Routine CheckMissingContent(engine::Json& missingContent) override;

    // Every following dialogue and action instruction starts its animation at value (0..1).
    void SetStartTime(InstructionTrack* mainTrack, float value);
    // The fade reset, then each effect applied in order.
    void UpdateShaderKeywords(InstructionTrack* mainTrack);
    void PlayEffects(InstructionTrack* mainTrack);

    const std::vector<engine::Json>& Effects() const { return effects; }
    FadeType GetFadeType() const { return fadeType; }
    float NormalizedFadeDuration() const { return normalizedFadeDuration; }
    bool FadeDone() const { return fadeDone; }
    // "EffectValue" as a number; 0 when it is not one.
    static float EffectValue(const engine::Json& effect);

private:
    engine::Routine FadeRoutine(std::int32_t startTimeMS, float instructionLengthSeconds);
    engine::Material* Material() const;
    void ResetFade() const;
    void SetFade(float value) const;
    void UpdateDeltaTime();
    // The start points and the field-of-view factor back as they were before the effect.
    void ResetBehaviours();

    std::weak_ptr<engine::Material> postProcessingMaterial;
    std::vector<engine::Json> effects;
    FadeType fadeType = FadeType::None;
    bool fadeDone = false;
    float normalizedFadeDuration = 0.5f;
    engine::Ref<InstructionBase> nextInstruction;
    float deltaTime = 0.0f;
    std::int32_t previousRenderTimeMS = 0;

    // Every instruction whose start point this effect moved, and whether it set the factor.
    std::vector<engine::Ref<InstructionBase>> changedStartTimes;
    bool changedFov = false;
};

} // namespace qv
