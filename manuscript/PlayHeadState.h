#pragma once

namespace qv {

// Progress of playback, reported with the index it concerns.
enum class PlayHeadState { Started = 1, Running = 2, Stopped = 3 };

} // namespace qv
