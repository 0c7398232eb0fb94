#pragma once
// An actor's facial animation player, a component on the actor's object. SetTargetMesh finds the
// face bones and blend shapes and makes their handles and rest channels; clips built from the
// facial animation database play one at a time on the playback clock, advanced in the late update.
// What the channels write is held in the object's pose overrides, so the face keeps it after the
// animator has posed the body, also on frames where the clip does not move on. The animation
// commands run as routines on this component.
#include "animation/InteractionAnimationType.h"
#include "animation/actors/FacialAnimationClip.h"
#include "animation/actors/FacialAnimationData.h"
#include "engine/Component.h"
#include "engine/PoseOverrides.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "speech/IFacialAnimation.h"
#include "staging/QCDCharacterType.h"

#include <string>
#include <vector>

namespace qv {

class FacialAnimation : public IFacialAnimation {
public:
    // Frames per second of every facial clip and channel.
    static constexpr int FRAMERATE = 30;

    // Copied into each clip it plays.
    float speed = 1.0f;
    // Name of the clip last played or previewed.
    std::string CurrentClipName;

    // Sets up the face: the kind's face bones below this object, then the blend shapes of the
    // target's mesh that the kind binds, then one rest channel per handle.
    void SetTargetMesh(engine::SkinnedMeshRenderer* target, QCDCharacterType characterType);

    // The database's record for the request made into a clip; nullptr without a record.
    FacialAnimationClipPtr ConstructFacialAnimationClip(const std::string& type, const std::string& actionID,
                                                        const std::string& stance, InteractionAnimationType interactionType);
    FacialAnimationClipPtr FillAnimationClip(const FacialAnimationData& data);

    // Makes the clip current and plays it from playTimeMS; the first frame shows at once. With a
    // transition the face blends from its pose now over transitionTimeMS. A null clip is logged.
    void PlayFacialAnimation(const FacialAnimationClipPtr& animationClip, bool doTransition, int transitionTimeMS,
                             int playTimeMS);
    // One frame of the clip, which does not become current.
    void PreviewFacialAnimation(const FacialAnimationClipPtr& animationClip, int previewTimeMS);
    // The face keeps its last pose.
    void StopFacialAnimation();
    // The live lip sync's road: clips of this player only; stopping a clip that is not current
    // leaves the face as it is.
    void PlayFacialAnimation(const std::shared_ptr<IFacialAnimationClip>& clip, bool transition, std::int32_t transitionMS,
                             std::int32_t playTimeMS) override;
    void StopFacialAnimation(const std::shared_ptr<IFacialAnimationClip>& clip) override;
    void SetSpeed(float value) override { speed = value; }
    engine::Quaternion GetLastRotationForChannel(const std::string& channelName) const;

    void LateUpdate() override;

    const FacialAnimationClipPtr& CurrentClip() const { return currentClip; }
    const FacialAnimationClipPtr& PreviousClip() const { return previousClip; }
    const FacialAnimationClip::HandleMap& AnimationTransforms() const { return animationTransforms; }
    const AnimationChannelList& BaseChannels() const { return baseChannels; }
    QCDCharacterType CharacterType() const { return characterType; }
    engine::SkinnedMeshRenderer* TargetMesh() const { return targetMesh.Get(); }

private:
    void PutHandle(const std::string& name, std::shared_ptr<TransformBase> handle, bool replace);
    // The values the channels wrote this frame go into the pose overrides.
    void HoldPose();

    FacialAnimationClipPtr previousClip;
    FacialAnimationClipPtr currentClip;
    FacialAnimationClip::HandleMap animationTransforms;
    std::vector<std::shared_ptr<TransformBase>> transformLookup;
    AnimationChannelList baseChannels;
    engine::Ref<engine::SkinnedMeshRenderer> targetMesh;
    engine::Ref<engine::PoseOverrides> overrides;
    QCDCharacterType characterType = QCDCharacterType::Quorvane;
};

} // namespace qv
