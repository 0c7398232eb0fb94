/*
 * Keeps a playback clock in seconds and in whole milliseconds, set outright or advanced by frame
 * time.
 */
#include "manuscript/RenderTime.h"

#include "engine/Mathf.h"

namespace qv {

double RenderTime::CurrentTime() { return currentTime_; }

std::int32_t RenderTime::GetCurrentTimeMS() { return currentTimeMS_; }

void RenderTime::SetCurrentTimeMS(std::int32_t ms) {
    currentTime_ = static_cast<float>(ms) / 1000.0f;
    currentTimeMS_ = ms;
    baseMS_ = ms;
    elapsedSinceSet_ = 0.0;
}

void RenderTime::UpdateCurrentTimeMS(float deltaTime) {
    currentTime_ += deltaTime;
    elapsedSinceSet_ += deltaTime;
    // Rounds the sum, not each step: three steps of 0.4 ms add 1 ms, not 0.
    currentTimeMS_ = baseMS_ + static_cast<std::int32_t>(engine::Mathf::RoundToEven(elapsedSinceSet_ * 1000.0));
}

} // namespace qv
