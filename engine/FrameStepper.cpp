/*
 * Runs loop frames with the stored delta; counts below one run nothing.
 */
#include "engine/FrameStepper.h"

namespace engine {

void FrameStepper::Step(int frames) {
    for (int i = 0; i < frames; ++i) loop_.RunFrame(delta_);
}

} // namespace engine
