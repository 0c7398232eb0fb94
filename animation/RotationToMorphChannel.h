#pragma once
// Rotation keys turned into blend-shape weights, for faces without the bones: each shape takes
// the length of the key weighted by its three multipliers.
#include "animation/AnimationChannel.h"
#include "animation/MorphTransform.h"
#include "engine/Vector3.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class RotationToMorphChannel : public AnimationChannel<engine::Vector3> {
public:
    RotationToMorphChannel() = default;
    RotationToMorphChannel(std::string channelName, std::shared_ptr<KeyList> keyframes, bool canLoop, bool canMirror,
                           bool isStreamed, bool lipsyncChannel, int framerate);

    // Key mapped, then mirrored, then weighted per shape; the offset is not used.
    void Animate(int frameNumber, float transition) override;
    // The shapes become this handle alone (none for a bone handle).
    void Bind(const std::shared_ptr<TransformBase>& animationTransform) override;
    // Appends to the shapes already bound: a shape bound twice is driven twice a frame.
    void Bind(const TransformList& animationTransforms) override;
    void Bind(const TransformList& animationTransforms, KeyMapper mapKeys) override;
    void AddFadeout(float duration) override;
    void AddFadein(float duration) override;
    std::shared_ptr<IAnimationChannel> Copy() const override;

    const std::vector<std::shared_ptr<MorphTransform>>& MorphTransforms() const { return morphTransforms; }

private:
    std::vector<std::shared_ptr<MorphTransform>> morphTransforms;
};

} // namespace qv
