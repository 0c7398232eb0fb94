#pragma once
// The local rotation of one face bone, one Euler-angle key (degrees) per frame.
#include "animation/AnimationChannel.h"
#include "animation/BoneTransform.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <memory>
#include <string>

namespace qv {

class RotationChannel : public AnimationChannel<engine::Vector3> {
public:
    RotationChannel() = default;
    RotationChannel(std::string channelName, std::shared_ptr<KeyList> keyframes, bool canLoop, bool canMirror,
                    bool isStreamed, bool lipsyncChannel, int framerate);

    // The bone turns from its initial Euler angles by minus the key (offset added, weighted,
    // mapped, then mirrored), eased from the rotation written last.
    void Animate(int frameNumber, float transition) override;
    // The bone becomes the handle when it is a bone handle, else none.
    void Bind(const std::shared_ptr<TransformBase>& animationTransform) override;
    // The first entry; an empty list keeps the bone bound before.
    void Bind(const TransformList& animationTransforms) override;
    void Bind(const TransformList& animationTransforms, KeyMapper mapKeys) override;
    void AddFadeout(float duration) override;
    void AddFadein(float duration) override;
    std::shared_ptr<IAnimationChannel> Copy() const override;

    // Identity without a bone.
    engine::Quaternion GetPreviousRotation() const;
    const std::shared_ptr<BoneTransform>& GetBoneTransform() const { return boneTransform; }

private:
    std::shared_ptr<BoneTransform> boneTransform;
};

} // namespace qv
