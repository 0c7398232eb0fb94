#pragma once
// The film's clock: the time of the frame being shown or recorded, in seconds and milliseconds.
// Main thread only.
//
// The millisecond clock is derived from the seconds accumulated since the last set, rounded
// halves to even, rather than summing per-step rounded milliseconds: thirty steps of 1/30 s make
// exactly 1000 ms instead of 990.
#include <cstdint>

namespace qv {

class RenderTime {
public:
    static double CurrentTime();
    static std::int32_t GetCurrentTimeMS();
    // CurrentTime = ms / 1000 in single precision; CurrentTimeMS = ms exactly.
    static void SetCurrentTimeMS(std::int32_t ms);
    static void UpdateCurrentTimeMS(float deltaTime);

private:
    static inline double currentTime_ = 0.0;
    static inline std::int32_t currentTimeMS_ = 0;
    // The milliseconds of the last set and the seconds added since, kept apart so that a set
    // value stays exact however it rounds as a float.
    static inline std::int32_t baseMS_ = 0;
    static inline double elapsedSinceSet_ = 0.0;
};

} // namespace qv
