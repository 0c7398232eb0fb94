#pragma once
// Steps the asset kit's routines (loaders, pools) once per frame, outside any scene object: the
// requests outlive the objects that asked for them. Main thread only.
#include "engine/Routine.h"

#include <cstddef>
#include <cstdint>

namespace qv {

class DovinaRoutineRunner {
public:
    // Runs the first step now; a routine that ends there is not kept.
    static void Start(engine::Routine routine);
    // One tick of every kept routine (a routine started during the tick waits for the next one).
    static void Tick();
    // Ticks so far: the kit's frame number (sweeps happen at most once per tick).
    static std::int64_t TickCount();
    static std::size_t RunningCount();
    // Drops every routine without running it further.
    static void Clear();
};

} // namespace qv
