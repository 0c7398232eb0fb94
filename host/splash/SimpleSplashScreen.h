#pragma once
// The splash in use: a vertical two-colour gradient over the screen, the logo sized to a share of
// the screen and, when the build setting shows progress, the progress bar with its title and
// percentage. Drawn into an image the size of the screen (Frame) until the page has started; the
// picture is drawn again only when the screen's size, the progress or the title changed.
#include "host/platform/BuildSetting.h"
#include "host/splash/ProgressBar.h"
#include "host/platform/RuntimePlatform.h"
#include "host/splash/SplashScreen.h"

#include "engine/Color.h"
#include "engine/Image.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Canvas;
class ImageWidget;
class Object;
class Scene;
} // namespace engine

namespace qv {

class SimpleSplashScreen : public SplashScreen {
public:
    static constexpr float SCALE_VALUE = 0.25f;
    static constexpr int GRADIENT_SIZE = 100;

    // Needs the object "SplashLogo" with an image widget below a canvas; throws
    // std::invalid_argument without it. The sprite may be none.
    SimpleSplashScreen(engine::Scene& scene, std::shared_ptr<const engine::Image> sprite, std::unique_ptr<ProgressBar> bar,
                       const engine::Color& color1, const engine::Color& color2, float size,
                       ScreenSizeSource screen = &SplashScreen::DisplaySize);

    // Builds the splash from the active setting: its configuration, its logo and, when the setting
    // shows progress, its bar. The splash objects are added to the scene when it has none.
    static std::unique_ptr<SimpleSplashScreen> CreateSplashScreen(const BuildSetting& setting, engine::Scene& scene,
                                                                  RuntimePlatform platform, bool isTablet,
                                                                  ScreenSizeSource screen = &SplashScreen::DisplaySize);
    // The splash objects: a canvas "SplashCanvas" holding "SplashLogo" (image) and the bar's
    // canvas "SplashScreenUI" (track image, then fill image, percent text, title text), sized for
    // the screen.
    static engine::Object* BuildSplashObjects(engine::Scene& scene, ScreenSize screen);
    // The logo sprite at a resource path; none when the path names no readable PNG.
    static std::shared_ptr<const engine::Image> LoadSprite(const std::string& path);

    void GetProgresspercent_Content(float percent) override;
    void GetProgresspercent_CCItem(float percent) override;
    void GetProgresspercent_Copying(float percent) override;
    void SetTitle(const std::string& title) override;
    void Draw() override;
    void Unload() override;

    // The last drawn splash; the renderer shows it over the whole screen.
    const engine::Image& Frame() const { return frame_; }
    // Bumped each time Draw made a new picture.
    std::uint64_t Revision() const { return revision_; }
    const engine::Image& BackgroundTexture() const { return splashBackgroundColor_; }
    ProgressBar* GetProgressBar() const { return progressBar_.get(); }
    engine::Object* Logo() const { return logo_; }
    engine::ImageWidget* ImageContainer() const { return imageContainer_; }
    float PercentageOfScreen() const { return percentageOfScreen_; }

private:
    engine::Object* logo_ = nullptr;
    engine::ImageWidget* imageContainer_ = nullptr;
    engine::Canvas* canvas_ = nullptr;
    float percentageOfScreen_ = 0.0f;
    engine::Image splashBackgroundColor_;
    std::unique_ptr<ProgressBar> progressBar_;
    ScreenSizeSource screen_;
    engine::Image background_; // the gradient at screen size
    engine::Image frame_;
    // What the last picture showed.
    struct Drawn {
        int width = 0;
        int height = 0;
        float percent = -1.0f;
        std::string title;
        const engine::Image* sprite = nullptr;
        bool operator==(const Drawn&) const = default;
    };
    Drawn drawn_;
    std::uint64_t revision_ = 0;
};

} // namespace qv
