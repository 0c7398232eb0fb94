/*
 * Assembles a clip's channels, binds them to a face's handles and turns the playback clock into
 * frame numbers that drive them. The list starts with the rest channels passed in, and a channel
 * added later under the same name takes the place of the rest one. BindAllChannels has to follow
 * the last AddAnimationChannel, since adding a channel does not bind it. PlayAnimation then notes
 * the start time, and repeated calls to UpdateFrame do the animating.
 */
#include "animation/actors/FacialAnimationClip.h"

#include "animation/RotationChannel.h"
#include "animation/actors/FacialAnimation.h"
#include "animation/actors/FacialAnimationDatabase.h"
#include "animation/actors/LipSyncRotationToMorphChannel.h"

#include "engine/Mathf.h"
#include "host/helpers/MathHelp.h"
#include "manuscript/RenderTime.h"

#include <algorithm>
#include <typeinfo>

namespace qv {

// The list is copied but its entries are shared pointers, so the rest channels stay the same
// objects the caller holds. Their lengths are not counted in maxChannelLengthMS, which stays 0
// until a channel is added.
FacialAnimationClip::FacialAnimationClip(std::string animationName, const AnimationChannelList& baseChannels,
                                         int framerate, QCDCharacterType characterType)
    : AnimationName(std::move(animationName)), animationChannels(baseChannels),
      bindings(FacialAnimationDatabase::BindingsFor(characterType)), framerate(framerate),
      characterType(characterType) {}

void FacialAnimationClip::AddAnimationChannel(const std::shared_ptr<IAnimationChannel>& added) {
    if (added == nullptr) return;
    std::shared_ptr<IAnimationChannel> channel = added;
    const std::string& name = added->GetChannelName();
    // The exact type is compared, so a class derived from RotationChannel is kept as it came, even
    // where the name is bound to blend shapes.
    if (typeid(*added) == typeid(RotationChannel) && bindings != nullptr &&
        bindings->GetBindingType(name) == BindingType::RotationToMorphBinding) {
        auto& rotation = static_cast<RotationChannel&>(*added);
        if (rotation.IsLipsyncChannel()) {
            channel = std::make_shared<LipSyncRotationToMorphChannel>(name, rotation.GetKeyframeList(), rotation.CanChannelLoop(),
                                                                      rotation.CanChannelMirror(), rotation.IsStreamed(), true,
                                                                      FacialAnimation::FRAMERATE);
        } else {
            channel = std::make_shared<RotationToMorphChannel>(name, rotation.GetKeyframeList(), rotation.CanChannelLoop(),
                                                               rotation.CanChannelMirror(), rotation.IsStreamed(), false,
                                                               FacialAnimation::FRAMERATE);
        }
    }
    // Removing first keeps one entry for the name, and the new channel goes to the end of the
    // list, so it is bound and animated after those already there.
    RemoveAnimationChannel(name);
    animationChannels.push_back(channel);
    const float seconds = static_cast<float>(channel->GetLength()) / static_cast<float>(std::max(1, framerate));
    // The length only grows: replacing or removing the longest channel does not shorten it. A
    // channel of 90 frames at 30 per second makes it at least 3000 ms.
    maxChannelLengthMS = std::max(maxChannelLengthMS, static_cast<int>(MathHelp::ConvertTimeToMS(seconds)));
}

void FacialAnimationClip::RemoveAnimationChannel(const std::string& channelName) {
    auto it = std::find_if(animationChannels.begin(), animationChannels.end(),
                           [&](const auto& c) { return c->GetChannelName() == channelName; });
    if (it != animationChannels.end()) animationChannels.erase(it);
}

std::shared_ptr<IAnimationChannel> FacialAnimationClip::GetAnimationChannel(const std::string& channelName) const {
    for (const auto& channel : animationChannels) {
        if (channel->GetChannelName() == channelName) return channel;
    }
    return nullptr;
}

FacialAnimationClip::TransformList FacialAnimationClip::GetAnimTransformsForBinding(const HandleMap& handles,
                                                                                    const std::vector<BindingData>& bindingData) {
    // The result follows the order of the binding data and leaves out targets without a handle, so
    // its positions need not match those of the bindings. The weights are set on the shared handle
    // itself, not on a copy.
    TransformList result;
    for (const BindingData& data : bindingData) {
        for (const auto& [name, handle] : handles) {
            if (name != data.transformName) continue;
            handle->SetWeightMultiplier(data.weights);
            result.push_back(handle);
            break;
        }
    }
    return result;
}

void FacialAnimationClip::BindAllChannels(const HandleMap& handles) {
    for (const auto& channel : animationChannels) {
        const std::string& name = channel->GetChannelName();
        TransformList list;
        IAnimationChannel::KeyMapper mapper;
        if (bindings != nullptr && bindings->HasBinding(name)) {
            list = GetAnimTransformsForBinding(handles, bindings->GetBoundTransforms(name));
            mapper = bindings->GetKeyMapper(name);
        } else {
            for (const auto& [handleName, handle] : handles) {
                if (handleName == name) {
                    list.push_back(handle);
                    break;
                }
            }
        }
        // A channel that found no handle is bound too, with an empty list, and one matched by its
        // own name gets an empty mapper.
        channel->Bind(list, std::move(mapper));
    }
}

void FacialAnimationClip::MirrorAllChannels(const engine::Vector3& axis) {
    for (const auto& channel : animationChannels) channel->MirrorChannel(axis);
}

void FacialAnimationClip::PlayAnimation(float newTransition, int newTransitionTimeMS, int newOffset) {
    transition = newTransition;
    transitionTimeMS = newTransitionTimeMS;
    offset = newOffset;
    playing = true;
    // Both times start equal, so the first step of a transition is measured from the moment play
    // began.
    startTimeMS = previousRenderTimeMS = RenderTime::GetCurrentTimeMS();
}

void FacialAnimationClip::UpdateFrame() {
    if (!playing) return;
    const std::int32_t now = RenderTime::GetCurrentTimeMS();
    const float frameMS = 1000.0f / static_cast<float>(framerate);
    // With an offset of 500 and the clock 110 ms past the start, 610 / 33.33 gives 18.3, so frame
    // 18. The number is not held to the clip's length, and the clip goes on playing past its end
    // until StopAnimation.
    const int frame = static_cast<int>(static_cast<float>(now + offset - startTimeMS) / frameMS);
    // Returning before previousRenderTimeMS is set lets the time of skipped calls count towards
    // the next transition step.
    if (frame == currentFrame) return;
    currentFrame = frame;
    for (const auto& channel : animationChannels) {
        // The channels get the transition as it stood before this frame's step, so a blend begun
        // at 0 shows its first frame with 0.
        if (channel->Enabled()) channel->Animate(currentFrame, transition);
    }
    if (transitionTimeMS == 0) {
        transition = 1.0f;
    } else {
        // With a transition of 200 ms and 40 ms since the last animated frame the step is 0.2, so
        // the blend is complete after about five such steps. The zero case above keeps this
        // division valid.
        const float step = (static_cast<float>(now - previousRenderTimeMS) / 1000.0f) /
                           (static_cast<float>(transitionTimeMS) / 1000.0f);
        transition = engine::Mathf::Clamp01(transition + step);
    }
    previousRenderTimeMS = now;
}

} // namespace qv
