#pragma once
// The facial clips of the background extras: made from the facial animation database for an
// extra's face, measured and turned towards a gaze. The character animation subsystem provides the
// implementation at start-up; the extras play the clips through their face player.
#include "speech/IFacialAnimationClip.h"

#include "engine/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Object;
}

namespace qv {

class IExtraFacialClips {
public:
    virtual ~IExtraFacialClips() = default;

    // The clip of kind "extras" for (animationID, stance), no interaction role, made on the face
    // player of `extra`; none without a face player or a record.
    virtual std::shared_ptr<IFacialAnimationClip> ConstructExtraClip(engine::Object& extra,
                                                                    const std::string& animationID,
                                                                    const std::string& stance) = 0;
    // The longest channel's length in ms.
    virtual std::int32_t ClipLengthMS(const IFacialAnimationClip& clip) const = 0;
    // Adds the offset to both eyeball channels.
    virtual void OffsetEyes(IFacialAnimationClip& clip, const engine::Vector3& offset) = 0;

    static IExtraFacialClips* Current();
    static void Provide(IExtraFacialClips* clips);
};

} // namespace qv
