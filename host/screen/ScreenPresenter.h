#pragma once
// Puts the program's screen in the browser: the engine's screen follows the size of the main
// page's window, and at the end of every frame the presented picture (the cameras' drawing with
// the splash over it while the page starts) goes to the page's canvas through the view kit.
#include "engine/Component.h"
#include "engine/Routine.h"

#include <memory>

namespace engine {
class Texture2D;
}

namespace qv {

class ScreenPresenter : public engine::Component {
public:
    ScreenPresenter();
    ~ScreenPresenter() override;

    // The screen's dots per inch at a device pixel ratio of 1.
    static constexpr float BASE_DPI = 96.0f;

    // Resizes the engine's screen to the display's pixel size when it differs.
    static void FollowDisplay();

    void Start() override;
    void Update() override;

private:
    engine::Routine Present();
    void PresentNow();

    std::unique_ptr<engine::Texture2D> readback_;
};

} // namespace qv
