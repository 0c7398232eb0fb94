#pragma once
// Puts the program's screen in the browser: the engine's screen follows the size of the main
// page's window, and at the end of every frame the presented picture (the cameras' drawing with
// the splash over it while the page starts) goes to the page's canvas through the view kit.
// While a recording steps fixed time the page gets a small picture a few times a second only:
// the frames are the film's, and every copy, read-back and JPEG of them slows the film down.
#include "engine/Component.h"
#include "engine/Routine.h"

#include <memory>

namespace engine {
class RenderTexture;
class Texture2D;
}

namespace qv {

class ScreenPresenter : public engine::Component {
public:
    ScreenPresenter();
    ~ScreenPresenter() override;

    // The screen's dots per inch at a device pixel ratio of 1.
    static constexpr float BASE_DPI = 96.0f;

    // Real seconds between two pictures to the page while recording, and how much smaller they are.
    static constexpr double RECORDING_PICTURE_INTERVAL = 0.25;
    static constexpr int RECORDING_PICTURE_DIVISOR = 4;

    // Resizes the engine's screen to the display's pixel size when it differs.
    static void FollowDisplay();
    // Whether the screen's picture of this frame goes to the page; decided once per frame, so
    // that what draws onto the screen can leave a frame out that nobody sees.
    static bool PictureWanted();
    // The size of the page's picture of a screen of that size, while recording.
    static void RecordingPictureSize(int screenWidth, int screenHeight, int& width, int& height);

    void Start() override;
    void Update() override;

private:
    engine::Routine Present();
    void PresentNow();

    std::unique_ptr<engine::Texture2D> readback_;
    std::unique_ptr<engine::RenderTexture> small_;
};

} // namespace qv
