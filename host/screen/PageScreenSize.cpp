#include "host/screen/PageScreenSize.h"

#include "viewkit/ViewKit.h"

namespace qv {

ScreenData PageScreenSize::GetSize(bool) {
    const viewkit::ViewKit* kit = viewkit::ViewKit::Instance();
    const std::optional<viewkit::Viewport> v = kit ? kit->CurrentViewport() : std::nullopt;
    if (!v) return ScreenData{DEFAULT_WIDTH, DEFAULT_HEIGHT, DEFAULT_WIDTH, DEFAULT_HEIGHT, 1.0f};
    return ScreenData{v->width, v->height, v->PixelWidth(), v->PixelHeight(), static_cast<float>(v->ratio)};
}

std::string PageScreenSize::GetOrientation() {
    const viewkit::ViewKit* kit = viewkit::ViewKit::Instance();
    const std::optional<viewkit::Viewport> v = kit ? kit->CurrentViewport() : std::nullopt;
    return v ? OrientationOfType(v->orientation) : "LandscapeLeft";
}

std::string PageScreenSize::OrientationOfType(const std::string& type) {
    if (type == "portrait-primary") return "Portrait";
    if (type == "portrait-secondary") return "PortraitUpsideDown";
    if (type == "landscape-primary") return "LandscapeLeft";
    if (type == "landscape-secondary") return "LandscapeRight";
    return {};
}

} // namespace qv
