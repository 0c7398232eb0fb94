#pragma once
// A gaze at another actor: turned towards the target's position, raised towards its eyes.
#include "animation/actors/LookatBase.h"

namespace qv {

class LookatCharacter : public LookatBase {
public:
    // Zero weights and not valid when either actor is absent.
    LookatCharacter(ActorData* actor, ActorData* target, int lookatLengthMS);
};

} // namespace qv
