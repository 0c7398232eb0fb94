/*
 * Turns one bone per frame from Euler-angle keys. A bone has to be bound first, since Animate does
 * nothing without one. Animate works on the interpolated key and the offset, mapper and mirror
 * settings held by the base class, and hands the result to the bone, which does the easing. The
 * fades are left to the base class.
 */
#include "animation/RotationChannel.h"

#include <utility>

namespace qv {

RotationChannel::RotationChannel(std::string channelName, std::shared_ptr<KeyList> keyframes, bool canLoop,
                                 bool canMirror, bool isStreamed, bool lipsyncChannel, int framerate)
    : AnimationChannel<engine::Vector3>(std::move(channelName), std::move(keyframes), canLoop, canMirror, isStreamed,
                                        lipsyncChannel, framerate) {}

void RotationChannel::Animate(int frameNumber, float transition) {
    if (boneTransform == nullptr) return;
    boneTransform->ToggleUpdated(true);
    const engine::Vector3 key = CalculateKeyframe(frameNumber);
    // The offset is added before the weights, so it is scaled too: key x 10, offset 2 and weight
    // 0.5 give 6, and an initial x of 20 then ends at 14.
    engine::Vector3 v = key + offset;
    v = engine::Vector3(v.x * boneTransform->GetWeightMultiplier(0), v.y * boneTransform->GetWeightMultiplier(1),
                        v.z * boneTransform->GetWeightMultiplier(2));
    if (mapKey) v = mapKey(v);
    if (canMirror && mirrorChannel) v = engine::Vector3(v.x * mirrorAxis.x, v.y * mirrorAxis.y, v.z * mirrorAxis.z);
    const engine::Vector3 initial = boneTransform->GetInitialRotation().EulerAngles();
    boneTransform->SetRotation(engine::Quaternion::Euler(initial - v), transition);
}

void RotationChannel::Bind(const std::shared_ptr<TransformBase>& animationTransform) {
    // A failed cast stores null, so binding a blend shape releases the bone bound before.
    boneTransform = std::dynamic_pointer_cast<BoneTransform>(animationTransform);
}

void RotationChannel::Bind(const TransformList& animationTransforms) {
    if (!animationTransforms.empty()) Bind(animationTransforms.front());
}

void RotationChannel::Bind(const TransformList& animationTransforms, KeyMapper mapKeys) {
    Bind(animationTransforms);
    // Replaced even when the list is empty; an empty mapper turns mapping off.
    mapKey = std::move(mapKeys);
}

void RotationChannel::AddFadeout(float duration) { AppendFadeoutKeys(duration); }

void RotationChannel::AddFadein(float duration) { ScaleFadeinKeys(duration); }

// The copy gets its own key list but neither bone nor mapper, so it moves nothing until it is
// bound.
std::shared_ptr<IAnimationChannel> RotationChannel::Copy() const {
    return std::make_shared<RotationChannel>(channelName, std::make_shared<KeyList>(*keyframes), canLoop, canMirror,
                                             isStreamed, lipsyncChannel, framerate);
}

engine::Quaternion RotationChannel::GetPreviousRotation() const {
    return boneTransform != nullptr ? boneTransform->GetPreviousRotation() : engine::Quaternion::Identity();
}

} // namespace qv
