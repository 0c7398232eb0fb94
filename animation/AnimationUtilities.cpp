/*
 * Turns metadata records into state names and timings, and holds the stance and animation name
 * tables. The timing functions are plain arithmetic on a record and answer an absent one with a
 * fixed value. The enum conversions go through maps built once from two member lists, so a name
 * and its value are edited in one place. GetListenMeta depends on the registered metadata database
 * and returns pointers into its lists, which the caller must not keep beyond a reload. Failures
 * there and in MirrorAnimation are reported and become nullptr or false.
 */
#include "animation/AnimationUtilities.h"

#include "animation/AnimationMetaDatabase.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "engine/Animator.h"
#include "engine/Matrix4x4.h"
#include "engine/Transform.h"
#include "host/platform/CrashHelp.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace qv {
namespace {

constexpr float kFps = static_cast<float>(AnimationUtilities::FramesPerSecond);

// Declaration order of the members.
const std::vector<std::pair<int, std::string>>& StanceMembers() {
    static const std::vector<std::pair<int, std::string>> members = {
        {0, "Null"},           {1, "StandingNormal"}, {2, "StandingTable"}, {4, "SittingNormal"},
        {8, "SittingAcross"},  {16, "SittingTable"},  {32, "SittingGround"}, {64, "LyingNormal"},
        {128, "SittingBed"},   {256, "StandingLeaning"}, {267, "UseStanding"}, {244, "UseSitting"},
    };
    return members;
}

const std::vector<std::pair<int, std::string>>& AnimationMembers() {
    static const std::vector<std::pair<int, std::string>> members = {
        {0, "Idle"}, {1, "NoAnimation"}, {2, "EmptyState"}, {3, "IntroCameraAnimation"}};
    return members;
}

// Sorted by value, not by declaration. emplace keeps an existing entry, so if two members shared a
// value, the one declared first would give the name.
std::map<int, std::string> ByValue(const std::vector<std::pair<int, std::string>>& members) {
    std::map<int, std::string> map;
    for (const auto& [value, name] : members) map.emplace(value, name);
    return map;
}

// The transparent comparator lets the lookups search with a string_view without building a string.
std::map<std::string, int, std::less<>> ByName(const std::vector<std::pair<int, std::string>>& members) {
    std::map<std::string, int, std::less<>> map;
    for (const auto& [value, name] : members) map.emplace(name, value);
    return map;
}

const char* RoleName(InteractionAnimationType role) {
    switch (role) {
    case InteractionAnimationType::Actor: return "actor";
    case InteractionAnimationType::Target: return "target";
    case InteractionAnimationType::Reaction: return "reaction";
    case InteractionAnimationType::Null: break;
    }
    return "";
}

} // namespace

std::string AnimationUtilities::AnimationTypeName(AnimationType type) {
    switch (type) {
    case AnimationType::NoAnimation: return "NoAnimation";
    case AnimationType::Dialogue: return "Dialogue";
    case AnimationType::Interaction: return "Interaction";
    case AnimationType::Locomotion: return "Locomotion";
    case AnimationType::Idle: return "Idle";
    case AnimationType::Sound: return "Sound";
    case AnimationType::CCAnimation: return "CCAnimation";
    case AnimationType::Null: return "Null";
    case AnimationType::Listen: return "Listen";
    case AnimationType::Extras: return "Extras";
    }
    // Reached only by a value outside the enum, since each member returns above.
    return std::to_string(static_cast<int>(type));
}

// Dialogue, id "greet", stance "StandingNormal", role Actor and mirror give
// "DialogueStandingNormal.greet_actor_mirror". The id and stance go in as passed, with no change
// of case.
std::string AnimationUtilities::BuildStateInfo(AnimationType type, std::string_view actionID, std::string_view stance,
                                               InteractionAnimationType interactionType, bool mirror) {
    std::string state = AnimationTypeName(type);
    state += stance;
    state += '.';
    state += actionID;
    if (interactionType != InteractionAnimationType::Null) {
        state += '_';
        state += RoleName(interactionType);
    }
    if (mirror) state += "_mirror";
    return state;
}

// Here exitFrame is a count of frames cut from the end, unlike the record's ExitFrame, which is a
// position. With frames 10 to 70 and exitFrame 15, d is 60 and the result is 2 s * 45/60 = 1.5 s.
float AnimationUtilities::CalculateAnimationLength(const MetaInfoItem* info, int exitFrame) {
    if (info == nullptr) return 0.0f;
    const float d = static_cast<float>(info->EndFrame - info->StartFrame);
    // The second factor divides by d, so a record without frames must leave before it.
    if (d == 0.0f) return 0.0f;
    return (d / kFps) * ((d - static_cast<float>(exitFrame)) / d);
}

// Frames 10 to 110 with preview frame 60 give 50/100 = 0.5. Nothing is clamped: the result lies in
// 0..1 only when the preview frame lies between start and end.
float AnimationUtilities::CalculatePreviewTime(const MetaInfoItem* info) {
    if (info == nullptr || info->EndFrame == info->StartFrame) return 0.0f;
    return static_cast<float>(info->PreviewFrame - info->StartFrame) / static_cast<float>(info->EndFrame - info->StartFrame);
}

float AnimationUtilities::CalculateSilenceAnimationLength(const MetaInfoItem* info) {
    // An absent record means one second of silence, while a record with SilenceFrames 0 means
    // none.
    if (info == nullptr) return 1.0f;
    return static_cast<float>(info->SilenceFrames) / kFps;
}

float AnimationUtilities::CalculateTransitionTime(const MetaInfoItem* info, float /*animationLength*/) {
    if (info == nullptr) return 0.0f;
    return static_cast<float>(info->BlendInFrames) / kFps;
}

// ExitFrame counts on the same scale as StartFrame, so the start is subtracted from both. Frames
// 10 to 70 with exit frame 55 give 45/60 = 0.75, a fraction of the animation and not seconds.
float AnimationUtilities::CalculateExitTime(const MetaInfoItem* info) {
    if (info == nullptr || info->EndFrame == info->StartFrame) return 0.0f;
    return static_cast<float>(info->ExitFrame - info->StartFrame) / static_cast<float>(info->EndFrame - info->StartFrame);
}

float AnimationUtilities::ConvertFramesToSeconds(int frameCount, FrameRate frameRate) {
    // The enumerator's value is the rate itself: 90 frames at FPS60 give 1.5 seconds. A new member
    // must keep to that.
    return static_cast<float>(frameCount) / static_cast<float>(static_cast<int>(frameRate));
}

// Each channel gets a key list of its own, because channels share whatever list they are handed.
// All are made without looping or mirroring, so past the end they hold their last key.
AnimationChannelList AnimationUtilities::CreateLipsynchChannels(bool streamed) {
    // Capacity only: the channels still report length 0 until keys are added, and more keys than
    // this simply grow the list.
    constexpr int kRoom = 50;
    AnimationChannelList channels;
    channels.reserve(7);
    auto jawKeys = std::make_shared<RotationChannel::KeyList>();
    jawKeys->reserve(kRoom);
    channels.push_back(std::make_shared<RotationChannel>("Mid_Head_Jnt_03", std::move(jawKeys), false, false, streamed,
                                                         true, FramesPerSecond));
    for (const char* name : {"Corner_In", "I", "Lip_LowerUp", "Lip_LowerDown", "Lip_UpperUp", "Lip_UpperDown"}) {
        auto keys = std::make_shared<MorphChannel::KeyList>();
        keys->reserve(kRoom);
        channels.push_back(std::make_shared<MorphChannel>(name, std::move(keys), false, false, streamed, true, FramesPerSecond));
    }
    return channels;
}

void AnimationUtilities::SmoothAnimationChannel(const AnimationChannelList& channels, std::string_view channelName,
                                                float duration) {
    for (const auto& channel : channels) {
        // Empty entries are skipped, and the search ends at the first match, so a later channel of
        // the same name stays unchanged.
        if (channel != nullptr && channel->GetChannelName() == channelName) {
            channel->AddFadein(duration);
            return;
        }
    }
}

bool AnimationUtilities::MirrorAnimation(const engine::Transform* actor, const engine::Vector3* targetPosition,
                                         float threshold) {
    if (actor == nullptr || targetPosition == nullptr) return false;
    try {
        // The scale is part of the matrix, so local.x is measured in the actor's own units: for an
        // actor scaled by 2, a target one world unit to the left gives -0.5.
        const engine::Matrix4x4 world = engine::Matrix4x4::TRS(actor->Position(), actor->Rotation(), actor->LossyScale());
        const engine::Vector3 local = world.Inverse().MultiplyPoint(*targetPosition);
        // With threshold -0.5, a local x of -0.7 mirrors and -0.3 does not. With a threshold of 0
        // or more the first test decides alone.
        return local.x < 0.0f && local.x < threshold;
    } catch (const std::exception& e) {
        CrashHelp::Report("AnimationUtilities", e.what(), e);
        return false;
    }
}

const MetaInfoItem* AnimationUtilities::GetListenMeta(const MetaInfoItem* dialogueMeta) {
    try {
        AnimationMetaDatabase* database = AnimationMetaDatabase::Instance();
        if (database == nullptr) {
            CrashHelp::Report("DialogAnimationMetaDatabase", "The animation metadata database is not loaded.");
            return nullptr;
        }
        if (dialogueMeta == nullptr) {
            CrashHelp::Report("DialogAnimationMetaDatabase", "No dialogue record to find a listen record for.");
            return nullptr;
        }
        for (const MetaInfoItem& listen : database->ListenDatabase()) {
            // Stored order decides between several matches. Two empty attitudes also count as
            // equal, so a dialogue record without one takes the first listen record without one.
            if (listen.Attitude == dialogueMeta->Attitude) return &listen;
        }
        // The stance asked for is already the last fallback, so this finds the record only when it
        // is stored under StandingNormal itself.
        if (const MetaInfoItem* fallback = database->GetMeta("listen", "nonespecific", "StandingNormal")) return fallback;
        CrashHelp::Report("AnimationUtilities, GetListenMeta", "Listen meta for: " + dialogueMeta->ID + " not found.");
        return nullptr;
    } catch (const std::exception& e) {
        CrashHelp::Report("DialogAnimationMetaDatabase", e.what(), e);
        return nullptr;
    }
}

float AnimationUtilities::GetHeightEstimate(const engine::Animator* animator) {
    if (animator == nullptr) return 0.0f;
    const engine::Transform* head = animator->GetBoneTransform(engine::HumanBodyBones::Head);
    const engine::Transform* toes = animator->GetBoneTransform(engine::HumanBodyBones::LeftToes);
    if (head == nullptr || toes == nullptr) return 0.0f;
    // The difference follows the current pose, so a seated or bent figure measures less than a
    // standing one.
    return head->Position().y - toes->Position().y;
}

Stance AnimationUtilities::StanceStringToEnum(std::string_view stance) {
    const auto& byName = ReversedMappedStances();
    const auto found = byName.find(stance);
    return found != byName.end() ? static_cast<Stance>(found->second) : Stance::Null;
}

// Only values listed in the table have a name: 3, the sum of StandingNormal and StandingTable,
// gives the empty string.
std::string AnimationUtilities::StanceEnumToString(Stance stance) {
    const auto& byValue = MappedStances();
    const auto found = byValue.find(static_cast<int>(stance));
    return found != byValue.end() ? found->second : std::string();
}

std::string AnimationUtilities::AnimationEnumToString(StandardAnimations animation) {
    const auto& byValue = MappedAnimations();
    const auto found = byValue.find(static_cast<int>(animation));
    return found != byValue.end() ? found->second : std::string();
}

StandardAnimations AnimationUtilities::AnimationStringToEnum(std::string_view animation) {
    const auto& byName = ReversedMappedAnimations();
    const auto found = byName.find(animation);
    // The fallback is named explicitly because value 0 in the table is "Idle", so a zero default
    // would turn an unknown name into a real animation.
    return found != byName.end() ? static_cast<StandardAnimations>(found->second) : StandardAnimations::NoAnimation;
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// language makes this first initialisation thread-safe; the other three maps work the same way.
const std::map<int, std::string>& AnimationUtilities::MappedStances() {
    static const std::map<int, std::string> map = ByValue(StanceMembers());
    return map;
}

const std::map<std::string, int, std::less<>>& AnimationUtilities::ReversedMappedStances() {
    static const std::map<std::string, int, std::less<>> map = ByName(StanceMembers());
    return map;
}

const std::map<int, std::string>& AnimationUtilities::MappedAnimations() {
    static const std::map<int, std::string> map = ByValue(AnimationMembers());
    return map;
}

const std::map<std::string, int, std::less<>>& AnimationUtilities::ReversedMappedAnimations() {
    static const std::map<std::string, int, std::less<>> map = ByName(AnimationMembers());
    return map;
}

} // namespace qv
