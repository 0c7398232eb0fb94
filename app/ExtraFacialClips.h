#pragma once
// The background extras' facial clips, made by the face player of character animation.
#include "staging/IExtraFacialClips.h"

namespace qv {

class ExtraFacialClips : public IExtraFacialClips {
public:
    std::shared_ptr<IFacialAnimationClip> ConstructExtraClip(engine::Object& extra, const std::string& animationID,
                                                            const std::string& stance) override;
    std::int32_t ClipLengthMS(const IFacialAnimationClip& clip) const override;
    void OffsetEyes(IFacialAnimationClip& clip, const engine::Vector3& offset) override;

    static ExtraFacialClips& Shared();
};

} // namespace qv
