#include "host/screen/DesktopScreenSize.h"

#include <mutex>

namespace qv {

namespace {

std::mutex& SourceMutex() {
    static std::mutex m;
    return m;
}

DesktopScreenSize::ScreenSizeFn& Source() {
    static DesktopScreenSize::ScreenSizeFn source;
    return source;
}

} // namespace

void DesktopScreenSize::SetScreenSizeSource(ScreenSizeFn source) {
    std::lock_guard lock(SourceMutex());
    Source() = std::move(source);
}

ScreenData DesktopScreenSize::GetSize(bool) {
    ScreenSizeFn source;
    {
        std::lock_guard lock(SourceMutex());
        source = Source();
    }
    auto [width, height] = source ? source() : std::pair<int, int>{0, 0};
    return ScreenData{width, height, width, height, 1.0f};
}

} // namespace qv
