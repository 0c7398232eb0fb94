#include "host/splash/ProgressBar.h"

#include "engine/ImageWidget.h"
#include "engine/Mathf.h"
#include "engine/Object.h"
#include "engine/TextWidget.h"
#include "engine/Transform.h"

#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

template <class T> T* WidgetOfChild(engine::Object* canvas, std::size_t index) {
    engine::Transform* child = canvas->GetTransform().GetChild(index);
    T* widget = child ? child->GetObject().GetComponent<T>() : nullptr;
    if (!widget) throw std::invalid_argument("the splash canvas lacks child " + std::to_string(index) + " or its widget");
    return widget;
}

} // namespace

ProgressBar::ProgressBar(engine::Object* canvas, ScreenSizeSource screen) : canvas_(canvas), screen_(std::move(screen)) {
    if (!canvas_) throw std::invalid_argument("no splash canvas");
    fill_ = WidgetOfChild<engine::ImageWidget>(canvas_, 0);
    percentText_ = WidgetOfChild<engine::TextWidget>(canvas_, 1);
    titleText_ = WidgetOfChild<engine::TextWidget>(canvas_, 2);
    SetFontSizes(screen_().width);
    canvas_->SetActive(true);
}

int ProgressBar::FontSizeFor(int screenWidth) {
    const float t = engine::Mathf::Clamp01(static_cast<float>(screenWidth) / 1920.0f);
    return static_cast<int>(engine::Mathf::Lerp(40.0f, 12.0f, t));
}

std::string ProgressBar::PercentText(float value) {
    const long whole = std::lround(static_cast<double>(value * 100.0f));
    return (whole == 0 ? std::string() : std::to_string(whole)) + "%";
}

void ProgressBar::SetFontSizes(int screenWidth) {
    const int size = FontSizeFor(screenWidth);
    titleText_->SetFontSize(size);
    percentText_->SetFontSize(size);
}

void ProgressBar::SetTilte(const std::string& title) { titleText_->SetText(title); }

void ProgressBar::Draw() {
    const ScreenSize screen = screen_();
    SetFontSizes(screen.width);
    canvas_->GetTransform().SetLocalPosition(
        {static_cast<float>(screen.width / 2), HEIGHT_OFFSET * static_cast<float>(screen.height), 0.0f});
    fill_->SetFillAmount(percent);
    percentText_->SetText(PercentText(percent));
    if (percent == 1.0f) titleText_->SetText("Done.");
}

void ProgressBar::Destroy() { canvas_->SetActive(false); }

} // namespace qv
