#pragma once
// The registry of the actors on stage; start-up only adds it. Its work comes with staging.
#include "engine/Component.h"

namespace qv {

class AnimationManager : public engine::Component {};

} // namespace qv
