/*
 * Eases blend shapes towards rest while the frame number is 0 or less, and hands later frames to
 * the base channel's rotation mapping.
 */
#include "animation/actors/LipSyncRotationToMorphChannel.h"

#include "engine/Mathf.h"

namespace qv {

void LipSyncRotationToMorphChannel::Animate(int frameNumber, float transition) {
    if (frameNumber > 0) {
        RotationToMorphChannel::Animate(frameNumber, transition);
        return;
    }
    for (const auto& morph : MorphTransforms()) {
        if (!morph->MeshExists()) continue;
        morph->ToggleUpdated(true);
        IBlendShapeMesh& mesh = *morph->GetMesh();
        const float current = mesh.GetBlendShapeWeight(morph->GetIndex());
        // Starts from the weight now on the mesh, so repeated calls build on each other: 40 with
        // transition 0.5 gives 20, then 10. Transition 1 gives 0 at once.
        mesh.SetBlendShapeWeight(morph->GetIndex(), engine::Mathf::SmoothStep(current, 0.0f, transition));
    }
}

std::shared_ptr<IAnimationChannel> LipSyncRotationToMorphChannel::Copy() const {
    // The copy gets a key list of its own and keeps this class, and with it the handling of the
    // opening frames.
    return std::make_shared<LipSyncRotationToMorphChannel>(GetChannelName(), std::make_shared<KeyList>(GetKeyframes()),
                                                           CanChannelLoop(), CanChannelMirror(), IsStreamed(),
                                                           IsLipsyncChannel(), GetFramerate());
}

} // namespace qv
