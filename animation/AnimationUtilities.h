#pragma once
// Small calculations shared by the animation commands, the facial player, the interaction
// controllers, the voices and the instructions: state names, frame arithmetic at 30 frames per
// second, the lip-sync channel set, the listening partner's animation and the stance tables.
#include "animation/AnimationType.h"
#include "animation/FrameRate.h"
#include "animation/IAnimationChannel.h"
#include "animation/InteractionAnimationType.h"
#include "animation/MetaInfoItem.h"
#include "animation/Stance.h"
#include "animation/StandardAnimations.h"
#include "engine/Vector3.h"

#include <map>
#include <string>
#include <string_view>

namespace engine {
class Animator;
class Transform;
} // namespace engine

namespace qv {

class AnimationUtilities {
public:
    // Frames per second of animation metadata and facial keys.
    static constexpr int FramesPerSecond = 30;

    // "<type><stance>.<actionID>", then "_<role>" for a role and "_mirror" when mirrored.
    static std::string BuildStateInfo(AnimationType type, std::string_view actionID, std::string_view stance,
                                      InteractionAnimationType interactionType, bool mirror);
    // The member name; a value without a member gives its number.
    static std::string AnimationTypeName(AnimationType type);

    // Seconds without the last exitFrame frames. 0 for an absent record or one without frames.
    static float CalculateAnimationLength(const MetaInfoItem* info, int exitFrame);
    // Where the preview frame lies, 0..1 over the frames. 0 for an absent record or one without frames.
    static float CalculatePreviewTime(const MetaInfoItem* info);
    // SilenceFrames / 30; 1 second for an absent record.
    static float CalculateSilenceAnimationLength(const MetaInfoItem* info);
    // BlendInFrames / 30 (animationLength is not used); 0 for an absent record.
    static float CalculateTransitionTime(const MetaInfoItem* info, float animationLength);
    // Where the exit frame lies, 0..1 over the frames. 0 for an absent record or one without frames.
    static float CalculateExitTime(const MetaInfoItem* info);
    static float ConvertFramesToSeconds(int frameCount, FrameRate frameRate);

    // The seven empty lip-sync channels: the jaw rotation "Mid_Head_Jnt_03", then the morphs
    // "Corner_In", "I", "Lip_LowerUp", "Lip_LowerDown", "Lip_UpperUp", "Lip_UpperDown".
    static AnimationChannelList CreateLipsynchChannels(bool streamed);
    // Fades in the first channel of that name; no match does nothing.
    static void SmoothAnimationChannel(const AnimationChannelList& channels, std::string_view channelName, float duration);

    // Whether a two-actor animation plays mirrored: the target's placed position, seen from the
    // acting actor's engine object, lies left of it by more than -threshold. False when either is absent.
    static bool MirrorAnimation(const engine::Transform* actor, const engine::Vector3* targetPosition, float threshold);

    // The first listen record sharing the dialogue record's attitude, else the neutral standing one;
    // nullptr (reported) when there is none.
    static const MetaInfoItem* GetListenMeta(const MetaInfoItem* dialogueMeta);

    // World height of the head bone above the left toes, as posed now; 0 when a bone is missing.
    static float GetHeightEstimate(const engine::Animator* animator);

    // Exact, case-sensitive; Null for an empty or unknown name.
    static Stance StanceStringToEnum(std::string_view stance);
    // The empty string for a value without a member of its own.
    static std::string StanceEnumToString(Stance stance);
    static std::string AnimationEnumToString(StandardAnimations animation);
    // NoAnimation for an unknown name.
    static StandardAnimations AnimationStringToEnum(std::string_view animation);

    static const std::map<int, std::string>& MappedStances();
    static const std::map<std::string, int, std::less<>>& ReversedMappedStances();
    static const std::map<int, std::string>& MappedAnimations();
    static const std::map<std::string, int, std::less<>>& ReversedMappedAnimations();
};

} // namespace qv
