#pragma once
// One facial clip: the face's rest channels followed by the clip's own channels, played on the
// playback clock at 30 frames per second and bound to a face's handles through the bindings of
// the clip's character kind.
#include "animation/IAnimationChannel.h"
#include "animation/TransformBase.h"
#include "animation/actors/BindingData.h"
#include "animation/actors/TransformBindings.h"
#include "engine/Vector3.h"
#include "speech/IFacialAnimationClip.h"
#include "staging/QCDCharacterType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class FacialAnimationClip : public IFacialAnimationClip {
public:
    // Face-rig name to handle, in insertion order.
    using HandleMap = std::vector<std::pair<std::string, std::shared_ptr<TransformBase>>>;
    using TransformList = IAnimationChannel::TransformList;

    FacialAnimationClip(std::string animationName, const AnimationChannelList& baseChannels, int framerate,
                        QCDCharacterType characterType);

    std::string AnimationName;
    // Copied from the player at play; the frame computation does not use it.
    float Speed = 1.0f;

    // Replaces the first channel of the same name. A plain rotation channel whose name the kind
    // binds to blend shapes becomes a rotation-to-morph channel on the same keys.
    void AddAnimationChannel(const std::shared_ptr<IAnimationChannel>& channel) override;
    void RemoveAnimationChannel(const std::string& channelName);
    // The first channel of that name, or nullptr.
    std::shared_ptr<IAnimationChannel> GetAnimationChannel(const std::string& channelName) const;
    const AnimationChannelList& GetAllAnimationChannels() const { return animationChannels; }

    // Each channel onto the handles its binding names (with the binding's weights and mapper),
    // else the handle of its own name, else nothing.
    void BindAllChannels(const HandleMap& handles);
    // The handles of the targets that exist, each given the target's weights.
    static TransformList GetAnimTransformsForBinding(const HandleMap& handles, const std::vector<BindingData>& bindingData);

    void MirrorAllChannels(const engine::Vector3& axis);

    int GetCurrentFrame() const { return currentFrame; }
    bool IsPlaying() const { return playing; }
    int LengthMS() const { return maxChannelLengthMS; }
    // The clock time at which play began.
    int PlayedTimeMS() const { return startTimeMS; }
    float Transition() const { return transition; }
    QCDCharacterType CharacterType() const { return characterType; }

    // transition: 0 blends from the current pose over transitionTimeMS, 1 snaps; offset: the
    // start position inside the clip in ms.
    void PlayAnimation(float transition, int transitionTimeMS, int offset);
    // Animates the enabled channels when the clock has reached another frame.
    void UpdateFrame();
    void StopAnimation() { playing = false; }

private:
    AnimationChannelList animationChannels;
    std::shared_ptr<const TransformBindings> bindings;
    std::int32_t startTimeMS = 0;
    int offset = 0;
    int maxChannelLengthMS = 0;
    bool playing = false;
    int currentFrame = -1;
    float transition = 0.0f;
    int transitionTimeMS = 0;
    std::int32_t previousRenderTimeMS = 0;
    int framerate = 30;
    QCDCharacterType characterType = QCDCharacterType::Quorvane;
};

using FacialAnimationClipPtr = std::shared_ptr<FacialAnimationClip>;

} // namespace qv
