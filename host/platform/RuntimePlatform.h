#pragma once

namespace qv {

// The platform a setting or a page is chosen for.
enum class RuntimePlatform {
    LinuxPlayer,
    LinuxEditor,
    WindowsPlayer,
    WindowsEditor,
    OSXPlayer,
    OSXEditor,
    IPhonePlayer,
    Android,
};

// The platform this program runs on.
constexpr RuntimePlatform CurrentPlatform() { return RuntimePlatform::LinuxPlayer; }

} // namespace qv
