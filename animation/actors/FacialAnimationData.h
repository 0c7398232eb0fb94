#pragma once
// One stored facial animation: the keyed channels of an action id in one stance and role,
// authored for the application's own face rig.
#include "animation/AnimationType.h"
#include "animation/InteractionAnimationType.h"
#include "animation/actors/DialogueAnimationType.h"
#include "animation/actors/MorphFacialAnimationChannel.h"
#include "animation/actors/RotationFacialAnimationChannel.h"

#include <string>
#include <vector>

namespace qv {

struct FacialAnimationData {
    std::string ID;
    AnimationType Type = AnimationType::NoAnimation;  // carried
    int Stance = 0;                                   // one Stance flag value
    int Length = 0;                                   // carried
    DialogueAnimationType DialogType = DialogueAnimationType::Null;  // carried
    InteractionAnimationType InteractionType = InteractionAnimationType::Null;
    std::vector<RotationFacialAnimationChannel> RotationChannels;
    std::vector<MorphFacialAnimationChannel> MorphChannels;
};

} // namespace qv
