#pragma once
// A lip-sync jaw rotation played on a face that has blend shapes instead of the bone. The lip sync
// opens with a silent key (0, 0, 0), which is the rest pose only for the bone: through the
// rotation-to-morph mapping it would open the mouth. Frames up to the first key therefore show the
// shapes at rest (weight 0); later frames follow the keys.
#include "animation/RotationToMorphChannel.h"

namespace qv {

class LipSyncRotationToMorphChannel : public RotationToMorphChannel {
public:
    using RotationToMorphChannel::RotationToMorphChannel;

    void Animate(int frameNumber, float transition) override;
    std::shared_ptr<IAnimationChannel> Copy() const override;
};

} // namespace qv
