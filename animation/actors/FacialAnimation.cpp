/*
 * Plays facial clips on an actor's face bones and blend shapes, and keeps the result from being
 * overwritten by the animator. SetTargetMesh must come first: it builds the named handles that
 * channels are bound to and the rest channels that each clip starts from. Clips are then filled
 * from database records, bound to the handles, and advanced in LateUpdate. Whatever a frame writes
 * is copied by HoldPose into the pose overrides, and the updated marks on the handles tell it
 * which values are new.
 */
#include "animation/actors/FacialAnimation.h"

#include "animation/AnimationUtilities.h"
#include "animation/BoneTransform.h"
#include "animation/MorphChannel.h"
#include "animation/MorphTransform.h"
#include "animation/RotationChannel.h"
#include "animation/RotationToMorphChannel.h"
#include "animation/actors/FacialAnimationDatabase.h"
#include "animation/actors/QuorvaneFaceBone.h"
#include "animation/actors/SkinnedMeshBlendShapes.h"

#include "engine/Log.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"
#include "host/helpers/TransformHelp.h"

#include <unordered_map>

namespace qv {

namespace {

// All the keys are zero, so the number of them does not change the pose.
constexpr int REST_KEY_COUNT = 5;

// Mesh shapes may carry a prefix: "face.jawOpen" gives "jawOpen", and a name without a dot is
// returned whole.
std::string ShortName(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

} // namespace

// Names stay unique. Bones pass replace = false, so a second SetTargetMesh keeps the handle made
// first; shapes pass true, because their handle is tied to one mesh and index.
void FacialAnimation::PutHandle(const std::string& name, std::shared_ptr<TransformBase> handle, bool replace) {
    for (auto& [existing, value] : animationTransforms) {
        if (existing != name) continue;
        if (replace) value = std::move(handle);
        return;
    }
    animationTransforms.emplace_back(name, std::move(handle));
}

void FacialAnimation::SetTargetMesh(engine::SkinnedMeshRenderer* target, QCDCharacterType kind) {
    targetMesh = target;
    characterType = kind;
    engine::PoseOverrides* held = GetObject().GetComponent<engine::PoseOverrides>();
    if (held == nullptr) held = GetObject().AddComponent<engine::PoseOverrides>();
    // The component is reused when present, so overrides from an earlier mesh have to be released
    // before the new face is set up.
    held->ReleaseAll();
    overrides = held;

    std::vector<std::string> boneNames;
    if (kind == QCDCharacterType::Dovina) {
        boneNames = {"eye_L", "eye_R"};
    } else {
        boneNames.assign(QuorvaneFaceBoneNames.begin(), QuorvaneFaceBoneNames.end());
    }
    std::unordered_map<std::string, engine::Transform*> found;
    TransformHelp::FindChildrenRecursive(&GetTransform(), boneNames, found);
    for (const std::string& name : boneNames) {
        auto it = found.find(name);
        // A missing bone is no error; the face simply gets no handle for it.
        if (it == found.end() || it->second == nullptr) continue;
        PutHandle(name, std::make_shared<BoneTransform>(name, it->second), false);
    }

    const std::shared_ptr<const TransformBindings> bindings = FacialAnimationDatabase::BindingsFor(kind);
    engine::Mesh* mesh = target != nullptr ? target->SharedMesh() : nullptr;
    // A mesh without shapes is reported, while a missing mesh is passed over quietly. In both
    // cases the bones found above still work.
    if (mesh != nullptr && mesh->BlendShapeCount() == 0) {
        engine::Log::Error("Couldn't find characters blend shapes.");
    } else if (mesh != nullptr) {
        auto shapes = std::make_shared<SkinnedMeshBlendShapes>(target);
        for (int i = 0; i < mesh->BlendShapeCount(); ++i) {
            const std::string shortName = ShortName(mesh->GetBlendShapeName(i));
            // This test comes before the base-head one, so a base shape that the bindings reject
            // is not set to full weight either. Without bindings, every shape is taken.
            if (bindings != nullptr && !bindings->ShouldBind(shortName)) continue;
            if (shortName == "BaseHeadGeo" || shortName == "BaseHead") {
                // The base head stays fully on and gets no handle, so a clip has nothing through
                // which to turn it off.
                target->SetBlendShapeWeight(i, 100.0f);
                continue;
            }
            PutHandle(shortName, std::make_shared<MorphTransform>(shortName, shapes, i), true);
        }
    }

    transformLookup.clear();
    for (const auto& [name, handle] : animationTransforms) transformLookup.push_back(handle);

    // The rest pose is the zero key: a rotation channel turns its bone from the initial rotation
    // by the key, and a zero weight leaves a shape off.
    baseChannels.clear();
    for (const auto& handle : transformLookup) {
        if (std::dynamic_pointer_cast<BoneTransform>(handle) != nullptr) {
            // Stored channels are named after the rig's joint, not the avatar's bone, so the rest
            // channel takes the joint's name where a binding has one: L_Eyeball_Jnt_00 for eye_L.
            // Otherwise the bone's own name serves.
            std::string name = bindings != nullptr ? bindings->GetParentBindingName(handle->GetName()) : std::string();
            if (name.empty()) name = handle->GetName();
            auto keys = std::make_shared<RotationChannel::KeyList>(REST_KEY_COUNT, engine::Vector3::Zero());
            baseChannels.push_back(std::make_shared<RotationChannel>(name, keys, false, false, false, false, FRAMERATE));
        } else {
            auto keys = std::make_shared<MorphChannel::KeyList>(REST_KEY_COUNT, 0.0f);
            baseChannels.push_back(
                std::make_shared<MorphChannel>(handle->GetName(), keys, false, false, false, false, FRAMERATE));
        }
    }
}

// Returns null when there is no database or no matching record; callers must expect that, as the
// play methods only log an error for it.
FacialAnimationClipPtr FacialAnimation::ConstructFacialAnimationClip(const std::string& type, const std::string& actionID,
                                                                     const std::string& stance,
                                                                     InteractionAnimationType interactionType) {
    FacialAnimationDatabase* database = FacialAnimationDatabase::Instance();
    if (database == nullptr) {
        engine::Log::Warning("No facial animation database for the clip " + type + " " + actionID);
        return nullptr;
    }
    auto record = database->GetFacialAnimation(type, actionID, interactionType,
                                               AnimationUtilities::StanceStringToEnum(stance));
    return record != nullptr ? FillAnimationClip(*record) : nullptr;
}

FacialAnimationClipPtr FacialAnimation::FillAnimationClip(const FacialAnimationData& data) {
    // Starting from the rest channels gives the parts of the face that the record does not mention
    // a zero key. A clip built before SetTargetMesh would have none of them.
    auto clip = std::make_shared<FacialAnimationClip>(data.ID, baseChannels, FRAMERATE, characterType);
    const std::shared_ptr<const TransformBindings> bindings = FacialAnimationDatabase::BindingsFor(characterType);
    for (const RotationFacialAnimationChannel& stored : data.RotationChannels) {
        // Only joints that drive a shape need the converting channel. On an avatar-platform face
        // Mid_Head_Jnt_03 takes this branch, while L_Eyeball_Jnt_00 turns a bone and stays a
        // RotationChannel.
        if (bindings != nullptr && bindings->GetBindingType(stored.ChannelName) == BindingType::RotationToMorphBinding) {
            clip->AddAnimationChannel(std::make_shared<RotationToMorphChannel>(stored.ChannelName, stored.Keys, stored.CanLoop,
                                                                               stored.CanMirror, false, false, FRAMERATE));
        } else {
            clip->AddAnimationChannel(std::make_shared<RotationChannel>(stored.ChannelName, stored.Keys, stored.CanLoop,
                                                                        stored.CanMirror, false, false, FRAMERATE));
        }
    }
    for (const MorphFacialAnimationChannel& stored : data.MorphChannels) {
        clip->AddAnimationChannel(std::make_shared<MorphChannel>(stored.ChannelName, stored.Keys, stored.CanLoop,
                                                                 stored.CanMirror, false, false, FRAMERATE));
    }
    return clip;
}

void FacialAnimation::PlayFacialAnimation(const FacialAnimationClipPtr& clip, bool doTransition, int transitionTimeMS,
                                          int playTimeMS) {
    if (clip == nullptr) {
        engine::Log::Error("Cannot play animation clip");
        return;
    }
    clip->Speed = speed;
    currentClip = clip;
    CurrentClipName = clip->AnimationName;
    // Binding comes before playing, since the UpdateFrame below writes through the bound handles.
    // A clip can therefore be built for one face and bound only when it starts.
    clip->BindAllChannels(animationTransforms);
    // A transition starts at weight 0 and blends in over the given time; without one the clip
    // starts at full weight.
    clip->PlayAnimation(doTransition ? 0.0f : 1.0f, transitionTimeMS, playTimeMS);
    // Evaluates and holds the first frame at once instead of leaving it to the next LateUpdate.
    clip->UpdateFrame();
    HoldPose();
    // Set last, so that GetLastRotationForChannel still answers from the clip before this one
    // while the new clip is being bound and started.
    previousClip = clip;
}

void FacialAnimation::PreviewFacialAnimation(const FacialAnimationClipPtr& clip, int previewTimeMS) {
    if (clip == nullptr) {
        engine::Log::Error("Cannot preview animation clip");
        return;
    }
    // currentClip is left alone, so LateUpdate does not advance the previewed clip; the held pose
    // stays at the requested time.
    CurrentClipName = clip->AnimationName;
    clip->BindAllChannels(animationTransforms);
    clip->PlayAnimation(1.0f, 0, previewTimeMS);
    clip->UpdateFrame();
    HoldPose();
}

void FacialAnimation::StopFacialAnimation() {
    // The clip remains current after stopping, and LateUpdate skips it because it no longer plays.
    if (currentClip != nullptr) currentClip->StopAnimation();
}

void FacialAnimation::PlayFacialAnimation(const std::shared_ptr<IFacialAnimationClip>& clip, bool transition,
                                          std::int32_t transitionMS, std::int32_t playTimeMS) {
    // A clip of another class casts to null and ends in the other overload's error message.
    PlayFacialAnimation(std::dynamic_pointer_cast<FacialAnimationClip>(clip), transition, transitionMS, playTimeMS);
}

void FacialAnimation::StopFacialAnimation(const std::shared_ptr<IFacialAnimationClip>& clip) {
    // Stops only the clip that is current, so a late request for one already replaced leaves its
    // successor running.
    if (clip != nullptr && clip.get() == static_cast<IFacialAnimationClip*>(currentClip.get())) StopFacialAnimation();
}

engine::Quaternion FacialAnimation::GetLastRotationForChannel(const std::string& channelName) const {
    if (previousClip != nullptr) {
        auto rotation = std::dynamic_pointer_cast<RotationChannel>(previousClip->GetAnimationChannel(channelName));
        // Once a clip has been played, a channel it lacks, or one that is not a rotation, gives
        // the identity; the bone's initial rotation is used only before the first clip.
        return rotation != nullptr ? rotation->GetPreviousRotation() : engine::Quaternion::Identity();
    }
    for (const auto& [name, handle] : animationTransforms) {
        if (name != channelName) continue;
        if (auto bone = std::dynamic_pointer_cast<BoneTransform>(handle)) return bone->GetInitialRotation();
    }
    return engine::Quaternion::Identity();
}

// Reads back the values the clip has just written to the bones and the mesh, and stores them as
// overrides. It must therefore run after UpdateFrame and before the marks are cleared.
void FacialAnimation::HoldPose() {
    engine::PoseOverrides* held = overrides.Get();
    if (held == nullptr) return;
    engine::SkinnedMeshRenderer* mesh = targetMesh.Get();
    for (const auto& handle : transformLookup) {
        // Handles the clip did not write are left out, so the animator's values for them are not
        // frozen.
        if (!handle->IsTransformUpdated()) continue;
        if (auto bone = std::dynamic_pointer_cast<BoneTransform>(handle)) {
            if (engine::Transform* transform = bone->GetBone()) held->SetLocalRotation(*transform, transform->LocalRotation());
        } else if (auto morph = std::dynamic_pointer_cast<MorphTransform>(handle)) {
            if (mesh != nullptr) held->SetBlendShapeWeight(*mesh, morph->GetIndex(), mesh->GetBlendShapeWeight(morph->GetIndex()));
        }
    }
}

void FacialAnimation::LateUpdate() {
    if (currentClip != nullptr && currentClip->IsPlaying()) {
        // Only a frame that moved on wrote the handles; before that they show the animator's pose.
        const int before = currentClip->GetCurrentFrame();
        currentClip->UpdateFrame();
        if (currentClip->GetCurrentFrame() != before) HoldPose();
    }
    // Clears the marks every frame, even with no clip playing, so that the next HoldPose sees only
    // what was written since.
    for (const auto& handle : transformLookup) handle->ToggleUpdated(false);
}

} // namespace qv
