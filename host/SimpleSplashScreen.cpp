/*
 * Maps the progress of the loading phases onto one bar; without a bar, progress and titles are
 * ignored.
 */
#include "host/SimpleSplashScreen.h"

#include "engine/Log.h"

namespace qv {

void SimpleSplashScreen::GetProgresspercent_Content(float percent) {
    if (hasProgressBar_) percent_ = SCALE_VALUE * percent;
}

void SimpleSplashScreen::GetProgresspercent_CCItem(float percent) {
    // Fills the rest of the bar: half done gives 0.25 + 0.75 * 0.5 = 0.625.
    if (hasProgressBar_) percent_ = SCALE_VALUE + (1.0f - SCALE_VALUE) * percent;
}

void SimpleSplashScreen::GetProgresspercent_Copying(float percent) {
    if (hasProgressBar_) percent_ = percent;
}

void SimpleSplashScreen::SetTitle(const std::string& title) {
    if (!hasProgressBar_) return;
    title_ = title;
    engine::Log::Info("Splash: " + title);
}

} // namespace qv
