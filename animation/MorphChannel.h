#pragma once
// Blend-shape weights (0 to 100) of the face mesh, one float key per frame.
#include "animation/AnimationChannel.h"
#include "animation/MorphTransform.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class MorphChannel : public AnimationChannel<float> {
public:
    MorphChannel() = default;
    MorphChannel(std::string channelName, std::shared_ptr<KeyList> keyframes, bool canLoop, bool canMirror,
                 bool isStreamed, bool lipsyncChannel, int framerate);

    // Each bound shape eases from its current weight to key x its first multiplier.
    void Animate(int frameNumber, float transition) override;
    // Every binding replaces the shapes; bone handles are skipped and a mapper is ignored.
    void Bind(const std::shared_ptr<TransformBase>& animationTransform) override;
    void Bind(const TransformList& animationTransforms) override;
    void Bind(const TransformList& animationTransforms, KeyMapper mapKeys) override;
    void AddFadeout(float duration) override;
    // In place, left to right: key j becomes the mean of the already smoothed key j-1 and key j+1
    // (the last key pairs with itself); key 0 stays.
    void Smooth() override;
    std::shared_ptr<IAnimationChannel> Copy() const override;

    const std::vector<std::shared_ptr<MorphTransform>>& MorphTransforms() const { return morphTransforms; }

private:
    std::vector<std::shared_ptr<MorphTransform>> morphTransforms;
};

} // namespace qv
