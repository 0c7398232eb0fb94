#pragma once
// A scene effect: decoration of a scene (particles, a moving object, a material that animates, a
// background extra) that can be put to an exact time since its scene started, so that the same
// film time always shows the same picture. Implemented by engine components; the scene instance
// runs the routines on its own meta component, one step per frame.
#include "engine/Routine.h"

#include <cstdint>

namespace qv {

class IVFX {
public:
    virtual ~IVFX() = default;

    virtual bool IsPlaying() const = 0;
    virtual void SetIsPlaying(bool playing) = 0;
    // Runs from `timeMS`, milliseconds since the scene's start.
    virtual engine::Routine StartPlaying(std::int32_t timeMS) = 0;
    // Shows the still state at `timeMS` and stops running.
    virtual engine::Routine ResetEffect(std::int32_t timeMS) = 0;
    // Back to the rest state.
    virtual engine::Routine StopPlaying() = 0;
    // One-time set-up, when the scene instance collects the effect.
    virtual void Initialize() = 0;
};

} // namespace qv
