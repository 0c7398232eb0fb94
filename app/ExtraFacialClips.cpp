/*
 * Builds facial clips for extras through their FacialAnimation component, then measures them and
 * shifts their eyes by casting the interface back to FacialAnimationClip.
 */
#include "app/ExtraFacialClips.h"

#include "animation/actors/FacialAnimation.h"
#include "animation/actors/FacialAnimationClip.h"

#include "engine/Object.h"

namespace qv {

std::shared_ptr<IFacialAnimationClip> ExtraFacialClips::ConstructExtraClip(engine::Object& extra,
                                                                          const std::string& animationID,
                                                                          const std::string& stance) {
    FacialAnimation* face = extra.GetComponent<FacialAnimation>();
    // The extra's own component wins; its children are searched only when it has none.
    if (!face) face = extra.GetComponentInChildren<FacialAnimation>(true);
    if (!face) return nullptr;
    return face->ConstructFacialAnimationClip("extras", animationID, stance, InteractionAnimationType::Null);
}

// A clip of another implementation has no length to ask for and counts as 0 ms.
std::int32_t ExtraFacialClips::ClipLengthMS(const IFacialAnimationClip& clip) const {
    const auto* facial = dynamic_cast<const FacialAnimationClip*>(&clip);
    return facial ? facial->LengthMS() : 0;
}

void ExtraFacialClips::OffsetEyes(IFacialAnimationClip& clip, const engine::Vector3& offset) {
    auto* facial = dynamic_cast<FacialAnimationClip*>(&clip);
    if (!facial) return;
    for (const char* eye : {"R_Eyeball_Jnt_00", "L_Eyeball_Jnt_00"}) {
        // A clip may lack an eye channel; the other eye is still shifted.
        if (auto channel = facial->GetAnimationChannel(eye)) channel->OffsetChannel(offset);
    }
}

ExtraFacialClips& ExtraFacialClips::Shared() {
    // Built on the first call and shared by later callers; C++ makes this initialisation
    // thread-safe.
    static ExtraFacialClips clips;
    return clips;
}

} // namespace qv
