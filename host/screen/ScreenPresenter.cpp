#include "host/screen/ScreenPresenter.h"

#include "host/startup/MainView.h"
#include "host/screen/NativeScreenUtils.h"

#include "engine/Graphics.h"
#include "engine/Rect.h"
#include "engine/Texture.h"
#include "viewkit/ViewKit.h"

#include <algorithm>

namespace qv {

ScreenPresenter::ScreenPresenter() = default;

ScreenPresenter::~ScreenPresenter() = default;

void ScreenPresenter::FollowDisplay() {
    const ScreenData d = NativeScreenUtils::GetNativeDisplayData(false);
    const engine::Rect px = NativeScreenUtils::ConvertPointsToPixels(d);
    const int width = std::max(1, static_cast<int>(px.width));
    const int height = std::max(1, static_cast<int>(px.height));
    engine::RenderTexture& screen = engine::Graphics::Screen();
    if (screen.Width() != width || screen.Height() != height) engine::Graphics::SetScreenSize(width, height);
    MainView::SetScreenDpi(BASE_DPI * (d.scaleFactor > 0.0f ? d.scaleFactor : 1.0f));
}

void ScreenPresenter::Start() {
    FollowDisplay();
    StartRoutine(Present());
}

void ScreenPresenter::Update() { FollowDisplay(); }

engine::Routine ScreenPresenter::Present() {
    for (;;) {
        co_await engine::EndOfFrame{};
        PresentNow();
    }
}

void ScreenPresenter::PresentNow() {
    viewkit::ViewKit* kit = viewkit::ViewKit::Instance();
    if (!kit || !kit->WantsFrame()) return;
    engine::RenderTexture& screen = engine::Graphics::Screen();
    const int width = screen.Width();
    const int height = screen.Height();
    if (!readback_) {
        readback_ = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
    } else if (readback_->Width() != width || readback_->Height() != height) {
        readback_->Reinitialize(width, height);
    }
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(nullptr);
    readback_->ReadPixels(engine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0, 0, false);
    engine::RenderTexture::SetActive(previous);
    kit->PresentFrame(width, height, readback_->GetRawTextureData());
}

} // namespace qv
