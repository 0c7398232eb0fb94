/*
 * Guards the subclass hooks, so that InternalUpdate runs only between Setup and Reset and with a
 * time inside 0 to 1.
 */
#include "render/TransitionBase.h"

#include "engine/Log.h"

#include <algorithm>
#include <cmath>

namespace qv {

void TransitionBase::Update(float normalizedTime) {
    if (!isSetup) {
        engine::Log::Error("Transition update when no setup called!");
        return;
    }
    // std::clamp would let a NaN through, so it is taken as the end of the transition.
    InternalUpdate(std::isnan(normalizedTime) ? 1.0f : std::clamp(normalizedTime, 0.0f, 1.0f));
}

void TransitionBase::Setup() {
    InternalSetup();
    isSetup = true;
}

void TransitionBase::Reset() {
    InternalReset();
    isSetup = false;
}

} // namespace qv
