#include "host/splash/SimpleSplashScreen.h"

#include "host/helpers/MemHelp.h"
#include "host/splash/SplashConfiguration.h"

#include "engine/Canvas.h"
#include "engine/ImageWidget.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/PngCodec.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/TextWidget.h"
#include "engine/Transform.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

SimpleSplashScreen::SimpleSplashScreen(engine::Scene& scene, std::shared_ptr<const engine::Image> sprite,
                                       std::unique_ptr<ProgressBar> bar, const engine::Color& color1,
                                       const engine::Color& color2, float size, ScreenSizeSource screen)
    : percentageOfScreen_(size), splashBackgroundColor_(GRADIENT_SIZE, GRADIENT_SIZE), progressBar_(std::move(bar)),
      screen_(std::move(screen)) {
    logo_ = scene.Find("SplashLogo", true);
    imageContainer_ = logo_ ? logo_->GetComponent<engine::ImageWidget>() : nullptr;
    canvas_ = logo_ ? logo_->GetComponentInParent<engine::Canvas>() : nullptr;
    if (!imageContainer_ || !canvas_) throw std::invalid_argument("the scene has no SplashLogo image on a canvas");
    imageContainer_->SetSprite(std::move(sprite));
    GenerateGradient(splashBackgroundColor_, color1, color2);
}

std::shared_ptr<const engine::Image> SimpleSplashScreen::LoadSprite(const std::string& path) {
    if (path.empty()) return nullptr;
    const auto bytes = engine::Resources::LoadBytes(path);
    if (!bytes) {
        engine::Log::Warning("SimpleSplashScreen: no logo sprite at \"" + path + "\"");
        return nullptr;
    }
    std::string error;
    auto image = engine::PngCodec::Decode(*bytes, &error);
    if (!image) {
        engine::Log::Warning("SimpleSplashScreen: logo sprite \"" + path + "\" unreadable: " + error);
        return nullptr;
    }
    return std::make_shared<const engine::Image>(std::move(*image));
}

engine::Object* SimpleSplashScreen::BuildSplashObjects(engine::Scene& scene, ScreenSize screen) {
    const float w = static_cast<float>(std::max(screen.width, 1));
    const float h = static_cast<float>(std::max(screen.height, 1));
    engine::Object* root = scene.CreateObject("SplashCanvas");
    root->AddComponent<engine::Canvas>();

    engine::Object* logo = scene.CreateObject("SplashLogo", &root->GetTransform());
    logo->AddComponent<engine::ImageWidget>()->SetSize({0.0f, 0.0f});

    // The bar's canvas is a track under the fill, placed from the bottom-left corner by the bar.
    engine::Object* ui = scene.CreateObject("SplashScreenUI", &root->GetTransform());
    auto* track = ui->AddComponent<engine::ImageWidget>();
    const engine::Vector2 barSize{std::round(0.5f * w), std::max(4.0f, std::round(0.008f * h))};
    track->SetAnchor({0.0f, 0.0f});
    track->SetSize(barSize);
    track->SetColor({1.0f, 1.0f, 1.0f, 0.25f});

    auto* fill = scene.CreateObject("ProgressFill", &ui->GetTransform())->AddComponent<engine::ImageWidget>();
    fill->SetSize(barSize);
    fill->SetFillAmount(0.0f);

    const float gap = std::max(4.0f, std::round(0.01f * h));
    const engine::Vector2 labelSize{std::round(0.9f * w), 80.0f};
    auto* percent = scene.CreateObject("ProgressPercent", &ui->GetTransform())->AddComponent<engine::TextWidget>();
    percent->SetAnchor({0.5f, 0.0f});
    percent->SetPivot({0.5f, 1.0f});
    percent->SetAnchoredPosition({0.0f, -gap});
    percent->SetSize(labelSize);
    percent->SetAlignment(engine::HorizontalAlignment::Center);
    percent->SetVerticalAlignment(engine::VerticalAlignment::Top);

    auto* title = scene.CreateObject("ProgressTitle", &ui->GetTransform())->AddComponent<engine::TextWidget>();
    title->SetAnchor({0.5f, 1.0f});
    title->SetPivot({0.5f, 0.0f});
    title->SetAnchoredPosition({0.0f, gap});
    title->SetSize(labelSize);
    title->SetAlignment(engine::HorizontalAlignment::Center);
    title->SetVerticalAlignment(engine::VerticalAlignment::Bottom);
    return root;
}

std::unique_ptr<SimpleSplashScreen> SimpleSplashScreen::CreateSplashScreen(const BuildSetting& setting, engine::Scene& scene,
                                                                            RuntimePlatform platform, bool isTablet,
                                                                            ScreenSizeSource screen) {
    if (!scene.Find("SplashLogo", true)) BuildSplashObjects(scene, screen());
    const SplashLook look = SplashConfiguration::Load(setting, platform, isTablet);
    std::shared_ptr<const engine::Image> sprite = LoadSprite(look.logoSprite);
    if (sprite) {
        if (engine::Object* logo = scene.Find("SplashLogo", true)) {
            if (auto* image = logo->GetComponent<engine::ImageWidget>()) image->SetMipmapBias(look.mipmapBias);
        }
    }
    std::unique_ptr<ProgressBar> bar;
    engine::Object* canvas = scene.Find("SplashScreenUI", true);
    if (setting.ShowProgressOnSplash) {
        bar = std::make_unique<ProgressBar>(canvas, screen);
    } else {
        if (canvas) canvas->SetActive(false);
        if (engine::Object* brand = scene.Find("QuorvaneLogo", true)) brand->SetActive(false);
    }
    return std::make_unique<SimpleSplashScreen>(scene, std::move(sprite), std::move(bar), look.color01, look.color02,
                                                look.size, std::move(screen));
}

void SimpleSplashScreen::GetProgresspercent_Content(float percent) {
    if (progressBar_) progressBar_->percent = SCALE_VALUE * percent;
}

void SimpleSplashScreen::GetProgresspercent_CCItem(float percent) {
    if (progressBar_) progressBar_->percent = SCALE_VALUE + (1.0f - SCALE_VALUE) * percent;
}

void SimpleSplashScreen::GetProgresspercent_Copying(float percent) {
    if (progressBar_) progressBar_->percent = percent;
}

void SimpleSplashScreen::SetTitle(const std::string& title) {
    if (progressBar_) progressBar_->SetTilte(title);
}

void SimpleSplashScreen::Draw() {
    const ScreenSize screen = screen_();
    if (screen.width <= 0 || screen.height <= 0) return;
    Drawn now{screen.width, screen.height, progressBar_ ? progressBar_->percent : 0.0f,
              progressBar_ ? progressBar_->TitleLabel()->Text() : std::string(), imageContainer_->Sprite().get()};
    if (now == drawn_ && !frame_.Empty()) return;
    if (background_.Width() != screen.width || background_.Height() != screen.height) {
        // The gradient's rows are flat, so one bilinear sample per row stretches it over the screen.
        background_ = engine::Image(screen.width, screen.height);
        for (int y = 0; y < screen.height; ++y) {
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(screen.height);
            const engine::Color32 c(splashBackgroundColor_.Sample(0.5f, v, engine::FilterMode::Bilinear));
            std::fill(background_.Row(y), background_.Row(y) + screen.width, c);
        }
    }
    frame_ = background_;

    if (const auto& sprite = imageContainer_->Sprite(); sprite && !sprite->Empty()) {
        const float tw = static_cast<float>(sprite->Width());
        const float th = static_cast<float>(sprite->Height());
        const float aspect = std::max(tw / th, th / tw);
        float width, height;
        if (sprite->Height() < sprite->Width()) {
            width = aspect * percentageOfScreen_ * static_cast<float>(screen.height);
            height = percentageOfScreen_ * static_cast<float>(screen.height);
        } else {
            width = percentageOfScreen_ * static_cast<float>(screen.width);
            height = aspect * width;
        }
        imageContainer_->SetSize({static_cast<float>(static_cast<int>(width)), static_cast<float>(static_cast<int>(height))});
    }
    if (progressBar_) progressBar_->Draw();
    canvas_->Render(frame_);
    drawn_ = std::move(now);
    ++revision_;
}

void SimpleSplashScreen::Unload() {
    if (progressBar_) progressBar_->Destroy();
    if (imageContainer_->Sprite()) imageContainer_->SetSprite(nullptr);
    logo_->SetActive(false);
    background_ = {};
    frame_ = {};
    drawn_ = {};
    MemHelp::CollectAndUnloadResources();
}

} // namespace qv
