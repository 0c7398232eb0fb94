#pragma once
// The splash as start-up drives it: titles and progress of the bar. There is no drawing until the
// renderer lands; each title is logged instead.
#include "host/SplashScreen.h"

#include <string>

namespace qv {

class SimpleSplashScreen : public SplashScreen {
public:
    static constexpr float SCALE_VALUE = 0.25f;

    explicit SimpleSplashScreen(bool showProgress) : hasProgressBar_(showProgress) {}

    void GetProgresspercent_Content(float percent) override;
    void GetProgresspercent_CCItem(float percent) override;
    void GetProgresspercent_Copying(float percent) override;
    void SetTitle(const std::string& title) override;
    void Draw() override { ++drawCount_; }
    void Unload() override { unloaded_ = true; }

    const std::string& Title() const { return title_; }
    float Percent() const { return percent_; }
    int DrawCount() const { return drawCount_; }
    bool Unloaded() const { return unloaded_; }

private:
    bool hasProgressBar_;
    std::string title_;
    float percent_ = 0.0f;
    int drawCount_ = 0;
    bool unloaded_ = false;
};

} // namespace qv
