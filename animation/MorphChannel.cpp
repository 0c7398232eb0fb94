/*
 * Drives blend-shape weights from float keys. Bind chooses the morphs, and Animate then moves each
 * one's weight towards the key of the given frame. The fade-out and smoothing edit the key list in
 * place, which other channels may share; Copy gives a channel with keys of its own.
 */
#include "animation/MorphChannel.h"

#include "engine/Mathf.h"

#include <algorithm>
#include <utility>

namespace qv {

MorphChannel::MorphChannel(std::string channelName, std::shared_ptr<KeyList> keyframes, bool canLoop, bool canMirror,
                           bool isStreamed, bool lipsyncChannel, int framerate)
    : AnimationChannel<float>(std::move(channelName), std::move(keyframes), canLoop, canMirror, isStreamed,
                              lipsyncChannel, framerate) {}

void MorphChannel::Animate(int frameNumber, float transition) {
    for (const auto& morph : morphTransforms) {
        if (!morph->MeshExists()) continue;
        morph->ToggleUpdated(true);
        const float key = CalculateKeyframe(frameNumber);
        IBlendShapeMesh& mesh = *morph->GetMesh();
        // Easing starts from the weight now on the mesh, so the result depends on earlier calls
        // and on anything else that writes this weight.
        const float current = mesh.GetBlendShapeWeight(morph->GetIndex());
        mesh.SetBlendShapeWeight(morph->GetIndex(),
                                 engine::Mathf::SmoothStep(current, key * morph->GetWeightMultiplier(), transition));
    }
}

void MorphChannel::Bind(const std::shared_ptr<TransformBase>& animationTransform) {
    morphTransforms.clear();
    if (auto morph = std::dynamic_pointer_cast<MorphTransform>(animationTransform)) morphTransforms.push_back(std::move(morph));
}

// Replaces the earlier binding. Empty handles and those of another kind fail the cast and are
// dropped.
void MorphChannel::Bind(const TransformList& animationTransforms) {
    morphTransforms.clear();
    for (const auto& handle : animationTransforms) {
        if (auto morph = std::dynamic_pointer_cast<MorphTransform>(handle)) morphTransforms.push_back(std::move(morph));
    }
}

// The mapper works on vectors and these keys are single floats, so it is ignored.
void MorphChannel::Bind(const TransformList& animationTransforms, KeyMapper /*mapKeys*/) { Bind(animationTransforms); }

void MorphChannel::AddFadeout(float duration) { AppendFadeoutKeys(duration); }

void MorphChannel::Smooth() {
    KeyList& keys = *keyframes;
    if (keys.empty()) return;
    const std::size_t last = keys.size() - 1;
    // Each key becomes the mean of its neighbours, the left one already smoothed; the first key
    // stays and the last averages with itself. Keys 0, 8, 0, 8 become 0, 0, 4, 6.
    for (std::size_t j = 1; j < keys.size(); ++j) keys[j] = (keys[j - 1] + keys[std::min(j + 1, last)]) / 2.0f;
}

// The copy starts enabled and unbound, without the mirror axis or offset set on this channel.
std::shared_ptr<IAnimationChannel> MorphChannel::Copy() const {
    return std::make_shared<MorphChannel>(channelName, std::make_shared<KeyList>(*keyframes), canLoop, canMirror,
                                          isStreamed, lipsyncChannel, framerate);
}

} // namespace qv
