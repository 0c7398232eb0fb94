#pragma once
// Slides the whole actor a short way towards (or away from) the partner so that the partner ends up
// at arm's reach, never more than maxSlide; the actor goes back to where it started at clean-up, so
// repeated interactions and replays do not drift.
#include "animation/actors/BaseInteractionController.h"

#include "engine/AnimationCurve.h"
#include "engine/Animator.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <vector>

namespace engine {
class Transform;
} // namespace engine

namespace qv {

class SlideInteraction : public BaseInteractionController {
public:
    float MyHeight() const { return myHeight; }
    void SetMyHeight(float value) { myHeight = value; }
    float ReachPadding() const { return reachPadding; }
    void SetReachPadding(float value) { reachPadding = value; }

    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void ApplyTemplate(const engine::Json& settings) override;

    // 0 for the first bone, then each bone's distance from the one before.
    static std::vector<float> ExtractLengths(const std::vector<engine::Transform*>& chain);
    static float CalcArmLength(const std::vector<float>& lengths);

    bool IsSetup() const { return isSetup; }
    engine::Vector3 StartPos() const { return startPos; }
    engine::Vector3 EndPos() const { return endPos; }
    float TotalArmLength() const { return totalArmLength; }

    float myHeight = 1.0f;
    float reachPadding = 0.3f;
    float maxSlide = 0.3f;
    engine::AnimationCurve hipsWeightCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);

private:
    engine::Ref<engine::Animator> animator;
    float totalArmLength = 0.0f;
    float startReachPadding = 0.3f;
    engine::Vector3 startPos, endPos;
    bool isSetup = false;
};

} // namespace qv
