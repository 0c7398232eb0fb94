#pragma once
// The splash drawn after every rendered frame until the page has started.
#include <string>

namespace qv {

class SplashScreen {
public:
    virtual ~SplashScreen() = default;
    virtual void GetProgresspercent_Content(float percent) = 0;
    virtual void GetProgresspercent_CCItem(float percent) = 0;
    virtual void GetProgresspercent_Copying(float percent) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Draw() = 0;
    virtual void Unload() = 0;
};

} // namespace qv
