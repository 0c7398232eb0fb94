#include "host/screen/NativeScreenUtils.h"

#include "host/screen/DesktopScreenSize.h"

#include <mutex>

namespace qv {

namespace {

std::mutex& ProviderMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<INativeScreenSize>& Provider() {
    static std::unique_ptr<INativeScreenSize> provider = std::make_unique<DesktopScreenSize>();
    return provider;
}

} // namespace

ScreenData NativeScreenUtils::GetNativeDisplayData(bool forceNative) {
    std::lock_guard lock(ProviderMutex());
    return Provider()->GetSize(forceNative);
}

std::string NativeScreenUtils::GetNativeOrientation() {
    std::lock_guard lock(ProviderMutex());
    return Provider()->GetOrientation();
}

engine::Rect NativeScreenUtils::ConvertPointsToPixels(const ScreenData& data) {
    return engine::Rect(0.0f, 0.0f, data.scaleFactor * static_cast<float>(data.pointWidth),
                        data.scaleFactor * static_cast<float>(data.pointHeight));
}

void NativeScreenUtils::SetProvider(std::unique_ptr<INativeScreenSize> provider) {
    std::lock_guard lock(ProviderMutex());
    Provider() = provider ? std::move(provider) : std::make_unique<DesktopScreenSize>();
}

} // namespace qv
