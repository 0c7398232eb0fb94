/*
 * Drives blend shapes from rotation keys by reducing each weighted key to its length. Binding
 * collects the shapes, and Animate computes one mapped and mirrored key per frame and applies it
 * to each shape with that shape's own multipliers. With no shape bound, Animate returns before it
 * touches the keys.
 */
#include "animation/RotationToMorphChannel.h"

#include "engine/Mathf.h"

#include <utility>

namespace qv {

RotationToMorphChannel::RotationToMorphChannel(std::string channelName, std::shared_ptr<KeyList> keyframes,
                                               bool canLoop, bool canMirror, bool isStreamed, bool lipsyncChannel,
                                               int framerate)
    : AnimationChannel<engine::Vector3>(std::move(channelName), std::move(keyframes), canLoop, canMirror, isStreamed,
                                        lipsyncChannel, framerate) {}

void RotationToMorphChannel::Animate(int frameNumber, float transition) {
    if (morphTransforms.empty()) return;
    engine::Vector3 key = CalculateKeyframe(frameNumber);
    if (mapKey) key = mapKey(key);
    if (canMirror && mirrorChannel) key = engine::Vector3(key.x * mirrorAxis.x, key.y * mirrorAxis.y, key.z * mirrorAxis.z);
    for (const auto& morph : morphTransforms) {
        // Covers a missing mesh as well as one that no longer exists, and must come before GetMesh
        // is dereferenced. A skipped shape is not marked as updated.
        if (!morph->MeshExists()) continue;
        morph->ToggleUpdated(true);
        const engine::Vector3 v(key.x * morph->GetWeightMultiplier(0), key.y * morph->GetWeightMultiplier(1),
                                key.z * morph->GetWeightMultiplier(2));
        IBlendShapeMesh& mesh = *morph->GetMesh();
        // The easing starts from the weight the mesh holds now, so whatever else wrote this shape
        // earlier in the frame is the starting point. The length carries no sign: keys (3, 4, 0)
        // and (-3, 4, 0) both aim at 5 with multipliers of 1.
        const float current = mesh.GetBlendShapeWeight(morph->GetIndex());
        mesh.SetBlendShapeWeight(morph->GetIndex(), engine::Mathf::SmoothStep(current, v.Magnitude(), transition));
    }
}

void RotationToMorphChannel::Bind(const std::shared_ptr<TransformBase>& animationTransform) {
    // Cleared before the cast, so a handle of another kind leaves the channel without shapes.
    morphTransforms.clear();
    if (auto morph = std::dynamic_pointer_cast<MorphTransform>(animationTransform)) morphTransforms.push_back(std::move(morph));
}

void RotationToMorphChannel::Bind(const TransformList& animationTransforms) {
    for (const auto& handle : animationTransforms) {
        if (auto morph = std::dynamic_pointer_cast<MorphTransform>(handle)) morphTransforms.push_back(std::move(morph));
    }
}

void RotationToMorphChannel::Bind(const TransformList& animationTransforms, KeyMapper mapKeys) {
    Bind(animationTransforms);
    // The mapper belongs to the channel, so it also applies to shapes bound by earlier calls.
    mapKey = std::move(mapKeys);
}

void RotationToMorphChannel::AddFadeout(float duration) { AppendFadeoutKeys(duration); }

void RotationToMorphChannel::AddFadein(float duration) { ScaleFadeinKeys(duration); }

// The key list is duplicated, but shapes and mapper are not passed on; the copy has to be bound
// before it animates.
std::shared_ptr<IAnimationChannel> RotationToMorphChannel::Copy() const {
    return std::make_shared<RotationToMorphChannel>(channelName, std::make_shared<KeyList>(*keyframes), canLoop,
                                                    canMirror, isStreamed, lipsyncChannel, framerate);
}

} // namespace qv
