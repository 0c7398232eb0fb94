#pragma once
// A background extra's animation: its idle starts at a share of the idle's length and follows the
// film clock frame by frame, and its head turns towards a target when asked. The animator is
// stepped by hand with the clock so that a recorded frame shows the same pose as a played one. An
// extra given a path walks it to its end and back, placed by the scene time as well.
#include "content/IAnimatedExtra.h"

#include "engine/Component.h"
#include "engine/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Animator;
}

namespace qv {

class IFacialAnimation;
class IFacialAnimationClip;
struct MetaInfoItem;

class AnimatedExtra : public engine::Component, public IAnimatedExtra {
public:
    static constexpr float FADE_IN_SPEED = 0.02f;
    static constexpr int TRANSITION_MS = 500;
    static constexpr int LOOK_HORIZONTAL_LAYER = 2;
    static constexpr int LOOK_VERTICAL_LAYER = 3;
    // World units per second along a path, and the body state that walks.
    static constexpr float WALK_SPEED = 0.5f;
    static constexpr const char* WALKING_STATE = "walking";

    // Animator layers that play the idle.
    int layers = 2;
    float Offset = 0.0f;
    bool IsLooking = false;

    static void RegisterType();

    // IVFX.
    bool IsPlaying() const override { return isPlaying; }
    void SetIsPlaying(bool playing) override { isPlaying = playing; }
    engine::Routine StartPlaying(std::int32_t timeMS) override;
    engine::Routine ResetEffect(std::int32_t timeMS) override;
    engine::Routine StopPlaying() override;
    void Initialize() override;

    // IAnimatedExtra.
    void SetAnimation(const std::string& animationID, float offset, const std::string& stance,
                      bool extrasAttentive) override;
    void TriggerLookat(engine::Transform* target, const engine::Vector3& targetCenterOfMass,
                       std::int32_t durationMS) override;

    void PlayAtPoint(std::int32_t timeMS);
    // Points on the walkable grid, walked there and back; fewer than two points: standing.
    void SetWalkPath(std::vector<engine::Vector3> path);
    bool IsWalking() const { return walkPath.size() >= 2; }
    // Where the extra is on its path at a scene time, and the way it faces.
    engine::Vector3 PathPosition(std::int32_t sceneTimeMS, engine::Vector3* heading = nullptr) const;
    engine::Routine StartLookat();
    void LateUpdate() override;

    // The normalised start of the idle at a scene time, and its clip time in ms.
    float StartShare(std::int32_t timeMS) const;
    std::int32_t ClipTimeMS(float share) const;
    // 1.4 on a bed, 1.1 seated elsewhere, else 1.5.
    static float HeadHeight(const std::string& stance);

    const std::string& AnimatorStateName() const { return animatorStateName; }
    const std::string& Stance() const { return stance; }
    float TargetHorizontalWeight() const { return targetHorizontalWeight; }
    float TargetVerticalWeight() const { return targetVerticalWeight; }
    float CurrentHorizontalWeight() const { return currentHorizontalWeight; }
    float CurrentVerticalWeight() const { return currentVerticalWeight; }
    const std::shared_ptr<IFacialAnimationClip>& FacialClip() const { return facialAnimationClip; }

private:
    void PlayFacialClip(std::int32_t clipTimeMS);
    void PlayIdleLayers(float share);
    void ClearLook();
    void StopFace();
    void PlaceOnPath(std::int32_t sceneTimeMS);
    const std::string& BodyState() const;

    bool isPlaying = false;
    std::int32_t renderTime = 0;
    std::int32_t previousRenderTimeMS = 0;
    std::int32_t previousTimeStampMS = 0;
    std::string animatorStateName;
    engine::Ref<engine::Animator> animator;
    engine::Ref<IFacialAnimation> facialAnimator;
    std::shared_ptr<IFacialAnimationClip> facialAnimationClip;
    std::shared_ptr<const MetaInfoItem> animationMetaData;
    std::string stance;
    std::int32_t duration = 0;
    std::int32_t internalTime = 0;
    float currentHorizontalWeight = 0.0f;
    float currentVerticalWeight = 0.0f;
    float targetHorizontalWeight = 0.0f;
    float targetVerticalWeight = 0.0f;
    int lookHorizontalHash = 0;
    int lookVerticalHash = 0;
    int lookHorizontalWeightHash = 0;
    int lookVerticalWeightHash = 0;
    std::vector<engine::Vector3> walkPath;
    // The scene time of the clock at the start of play.
    std::int32_t startTimeMS = 0;
};

} // namespace qv
