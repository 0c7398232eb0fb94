#include "host/screen/ScreenPresenter.h"

#include "host/startup/MainView.h"
#include "host/screen/NativeScreenUtils.h"

#include "engine/Graphics.h"
#include "engine/Rect.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "viewkit/ViewKit.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace qv {

namespace {

bool Recording() { return engine::Time::CaptureDeltaTime() > 0.0f; }

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The decision of one frame, and when the last picture of a recording went.
struct Decision {
    const viewkit::ViewKit* kit = nullptr;
    std::int64_t frame = -1;
    bool wanted = false;
    double lastRecordingPicture = -1.0e9;
};
Decision g_decision;

} // namespace

bool ScreenPresenter::PictureWanted() {
    const std::int64_t frame = engine::Time::FrameCount();
    viewkit::ViewKit* kit = viewkit::ViewKit::Instance();
    if (g_decision.frame == frame && g_decision.kit == kit) return g_decision.wanted;
    g_decision.frame = frame;
    g_decision.kit = kit;
    bool wanted = kit && kit->WantsFrame();
    if (wanted && Recording()) {
        const double now = WallSeconds();
        wanted = now - g_decision.lastRecordingPicture >= RECORDING_PICTURE_INTERVAL;
        if (wanted) g_decision.lastRecordingPicture = now;
    }
    g_decision.wanted = wanted;
    return wanted;
}

void ScreenPresenter::RecordingPictureSize(int screenWidth, int screenHeight, int& width, int& height) {
    width = std::max(1, screenWidth / RECORDING_PICTURE_DIVISOR);
    height = std::max(1, screenHeight / RECORDING_PICTURE_DIVISOR);
}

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
    if (!kit || !PictureWanted()) return;
    engine::RenderTexture& screen = engine::Graphics::Screen();
    int width = screen.Width();
    int height = screen.Height();
    engine::RenderTexture* source = nullptr;
    if (Recording()) {
        RecordingPictureSize(screen.Width(), screen.Height(), width, height);
        if (!small_) {
            small_ = std::make_unique<engine::RenderTexture>(width, height, 0);
        } else if (small_->Width() != width || small_->Height() != height) {
            small_->SetSize(width, height);
        }
        source = small_.get();
    } else {
        small_.reset();
    }
    if (!readback_) {
        readback_ = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
    } else if (readback_->Width() != width || readback_->Height() != height) {
        readback_->Reinitialize(width, height);
    }
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    if (source) engine::Graphics::Blit(&screen, source);
    engine::RenderTexture::SetActive(source);
    readback_->ReadPixels(engine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0, 0, false);
    engine::RenderTexture::SetActive(previous);
    kit->PresentFrame(width, height, readback_->GetRawTextureData());
}

} // namespace qv
