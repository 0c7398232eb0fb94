/*
 * Turns a runtime platform into its short name, or none for one not listed; GetPlatformName always
 * asks for the Linux player and so gives "Linux".
 */
#include "avatarclient/web/PlatformUtility.h"

namespace qv {

std::string PlatformUtility::GetPlatformName() { return GetPlatformForAssetBundles(RuntimePlatform::LinuxPlayer).value_or(""); }

std::optional<std::string> PlatformUtility::GetPlatformForAssetBundles(RuntimePlatform platform) {
    switch (platform) {
    case RuntimePlatform::OSXPlayer: return "OSX";
    case RuntimePlatform::WindowsPlayer: return "Windows";
    case RuntimePlatform::IPhonePlayer: return "iOS";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::LinuxPlayer: return "Linux";
    default: return std::nullopt;
    }
}

} // namespace qv
