/*
 * Converts a build configuration to and from JSON and answers per-platform questions about it. One
 * field list drives both directions: FromJson and ToJson each pass it a callback, and overloads of
 * Read and Write chosen by the field's type do the conversion. A bad value costs only its own
 * field, which is logged and keeps its default, while the rest is still read.
 */
#include "host/platform/BuildSetting.h"

#include "engine/Log.h"

#include <type_traits>

namespace qv {

namespace {

// Self is deduced as const or non-const, so the same list serves writing and reading. The text is
// the JSON key: changing it makes existing settings lose that value without a log line. A new
// member must be added here, or it is neither read nor written. A member of a new type also needs
// a fitting Read and Write.
template <class Self, class F> void VisitFields(Self& s, F&& f) {
    f("NiceName", s.NiceName);
    f("AppName", s.AppName);
    f("QuorvaneEnvironment", s.QuorvaneEnvironment);
    f("BundleIdentifier", s.BundleIdentifier);
    f("AppStoreID", s.AppStoreID);
    f("CrashReporterKey", s.CrashReporterKey);
    f("iOSAdMob", s.iOSAdMob);
    f("AndroidAdMob", s.AndroidAdMob);
    f("iOSContentManifest", s.iOSContentManifest);
    f("AndroidContentManifest", s.AndroidContentManifest);
    f("WindowsContentManifest", s.WindowsContentManifest);
    f("MacContentManifest", s.MacContentManifest);
    f("iOSPosterVideoPortrait", s.iOSPosterVideoPortrait);
    f("iOSPosterVideo", s.iOSPosterVideo);
    f("AndroidPosterVideoPortrait", s.AndroidPosterVideoPortrait);
    f("AndroidPosterVideo", s.AndroidPosterVideo);
    f("WindowsPosterVideo", s.WindowsPosterVideo);
    f("MacPosterVideo", s.MacPosterVideo);
    f("iOSPodInstallFile", s.iOSPodInstallFile);
    f("iOSFireBasePlist", s.iOSFireBasePlist);
    f("iOSEnableNotifications", s.iOSEnableNotifications);
    f("AndroidEnableNotifications", s.AndroidEnableNotifications);
    f("WindowsAIPFile", s.WindowsAIPFile);
    f("WindowsUpgradeCode", s.WindowsUpgradeCode);
    f("DesktopExportWidth", s.DesktopExportWidth);
    f("DesktopExportHeight", s.DesktopExportHeight);
    f("MobileExportWidth", s.MobileExportWidth);
    f("MobileExportHeight", s.MobileExportHeight);
    f("SplitApplicationBinary", s.SplitApplicationBinary);
    f("MacAppStoreCategory", s.MacAppStoreCategory);
    f("MacApplicationCertificate", s.MacApplicationCertificate);
    f("MacInstallerCertificate", s.MacInstallerCertificate);
    f("MacAppInfoString", s.MacAppInfoString);
    f("MacSignBinaries", s.MacSignBinaries);
    f("MacCreateInstaller", s.MacCreateInstaller);
    f("MacInstallerBackground", s.MacInstallerBackground);
    f("MacInstallerWelcome", s.MacInstallerWelcome);
    f("MacInstallerReadme", s.MacInstallerReadme);
    f("MacInstallerConclusion", s.MacInstallerConclusion);
    f("MacPreinstallerScript", s.MacPreinstallerScript);
    f("Version", s.Version);
    f("BuildVersion", s.BuildVersion);
    f("Active", s.Active);
    f("UseLocalAnimator", s.UseLocalAnimator);
    f("DisableContentUpdate", s.DisableContentUpdate);
    f("ProductionBuild", s.ProductionBuild);
    f("DisableInputEvents", s.DisableInputEvents);
    f("DisableVoiceChecksums", s.DisableVoiceChecksums);
    f("IsCharacterBakingDisabled", s.IsCharacterBakingDisabled);
    // This field and the two after it are enums, so each needs an EnumNames entry; they are
    // written by name but read from a name or a number.
    f("CharacterBackgroundShader", s.CharacterBackgroundShader);
    f("CompileOption", s.CompileOption);
    f("TextureCompressionType", s.TextureCompressionType);
    f("DefaultFemaleVoice", s.DefaultFemaleVoice);
    f("DefaultMaleVoice", s.DefaultMaleVoice);
    f("ImageResourcesPath", s.ImageResourcesPath);
    f("UseInternalUI", s.UseInternalUI);
    f("ShowProgressOnSplash", s.ShowProgressOnSplash);
    f("ShowPercentTextOnSplash", s.ShowPercentTextOnSplash);
    f("IncludeDovinaAnimator", s.IncludeDovinaAnimator);
    f("ExcludeQuorvaneAnimator", s.ExcludeQuorvaneAnimator);
    f("UserInterfaceFiles", s.UserInterfaceFiles);
    f("ContentTemplateFiles", s.ContentTemplateFiles);
    f("BuildPipeline", s.BuildPipeline);
    f("WindowsUIFile", s.WindowsUIFile);
    f("OSXUIFile", s.OSXUIFile);
    f("iPadUIFile", s.iPadUIFile);
    f("iPhoneUIFile", s.iPhoneUIFile);
    f("AndroidTabletUIFile", s.AndroidTabletUIFile);
    f("AndroidPhoneUIFile", s.AndroidPhoneUIFile);
    f("IsEditing", s.IsEditing);
    f("DisplayOSXOptions", s.DisplayOSXOptions);
    f("DisplayWindowsOptions", s.DisplayWindowsOptions);
    f("DisplayAndroidOptions", s.DisplayAndroidOptions);
    f("DisplayiOSOptions", s.DisplayiOSOptions);
    f("IsCollapsed", s.IsCollapsed);
    f("Common", s.Common);
    f("Paths_Voices", s.Paths_Voices);
}

// Links enum values to their JSON names. The names must stand in the order of the values without
// gaps, because the code computes value = first + index. Only the specialised enums can be used,
// as the general template has no body.
template <class E> struct EnumNames;
template <> struct EnumNames<BackgroundShader> {
    static constexpr const char* names[] = {"OverlayShader", "ScreenShader", "SolidShader"};
    static constexpr int first = 0;
};
template <> struct EnumNames<NativeCompileOption> {
    static constexpr const char* names[] = {"Debug", "Development", "Profile", "Release", "Master"};
    static constexpr int first = 0;
};
template <> struct EnumNames<TextureFlavor> {
    static constexpr const char* names[] = {"ETC1", "ASTC", "PVRTC", "ETC2"};
    // Numbering starts at 1 here: "PVRTC" has index 2 and so stands for value 3, and the number 0
    // is refused.
    static constexpr int first = 1;
};

// Logs the field name and the JSON type but not the value, which keeps keys and certificates in
// the settings out of the log.
void WrongType(const char* name, const engine::Json& value) {
    engine::Log::Warning(std::string("BuildSetting: field ") + name + " has the wrong type (" + value.type_name() +
                         "); keeping its default");
}

void Read(const char* name, const engine::Json& v, std::string& field) {
    if (v.is_string()) field = v.get<std::string>();
    else WrongType(name, v);
}

void Read(const char* name, const engine::Json& v, std::optional<std::string>& field) {
    // An explicit null clears the field, unlike an absent key, which leaves it as it was.
    if (v.is_null()) field.reset();
    else if (v.is_string()) field = v.get<std::string>();
    else WrongType(name, v);
}

void Read(const char* name, const engine::Json& v, bool& field) {
    // Integers count as well, with any value but 0 meaning true; a text such as "true" is refused.
    if (v.is_boolean()) field = v.get<bool>();
    else if (v.is_number_integer()) field = v.get<long long>() != 0;
    else WrongType(name, v);
}

void Read(const char* name, const engine::Json& v, int& field) {
    // A number with a fraction part, even 1.0, is not an integer here and leaves the default in
    // place.
    if (v.is_number_integer()) field = v.get<int>();
    else WrongType(name, v);
}

// The constraint limits this template to enums; the other field types go to the overloads above.
template <class E> requires std::is_enum_v<E> void Read(const char* name, const engine::Json& v, E& field) {
    using N = EnumNames<E>;
    constexpr int count = int(std::size(N::names));
    if (v.is_number_integer()) {
        long long n = v.get<long long>();
        // The range test comes before the cast, so a field never holds a number without a name,
        // which Write relies on when it indexes the table. With first = 1 and four names, 1 to 4
        // pass.
        if (n >= N::first && n < N::first + count) {
            field = static_cast<E>(n);
            return;
        }
    } else if (v.is_string()) {
        for (int i = 0; i < count; ++i) {
            // Names must match exactly, including letter case.
            if (v.get<std::string>() == N::names[i]) {
                field = static_cast<E>(N::first + i);
                return;
            }
        }
    }
    // Reached by an unknown name and an out-of-range number too, so the warning can name a type
    // that is in itself accepted.
    WrongType(name, v);
}

engine::Json Write(const std::string& field) { return field; }
// An empty optional becomes a default-constructed Json and not an empty text, so a missing value
// and an empty one stay distinct.
engine::Json Write(const std::optional<std::string>& field) { return field ? engine::Json(*field) : engine::Json(); }
engine::Json Write(bool field) { return field; }
engine::Json Write(int field) { return field; }
template <class E> requires std::is_enum_v<E> engine::Json Write(E field) {
    // Reverses the mapping used for reading: value 3 with first = 1 gives index 2. The value must
    // lie in the table's range, as no check is made here.
    return EnumNames<E>::names[static_cast<int>(field) - EnumNames<E>::first];
}

} // namespace

BuildSetting BuildSetting::FromJson(const engine::Json& object) {
    BuildSetting s;
    // Anything but an object gives a configuration made of defaults only, without a warning.
    if (!object.is_object()) return s;
    VisitFields(s, [&](const char* name, auto& field) {
        // The lookup goes from field to key, so keys in the object that match no field are
        // ignored.
        auto it = object.find(name);
        if (it != object.end()) Read(name, *it, field);
    });
    return s;
}

engine::Json BuildSetting::ToJson() const {
    engine::Json out = engine::Json::object();
    // Writes every listed field, including those still at their default, so later changes to the
    // defaults do not affect saved output.
    VisitFields(*this, [&](const char* name, const auto& field) { out[name] = Write(field); });
    return out;
}

bool BuildSetting::IsNotificationsEnabled(RuntimePlatform platform) const {
    switch (platform) {
    case RuntimePlatform::Android: return AndroidEnableNotifications;
    case RuntimePlatform::IPhonePlayer: return iOSEnableNotifications;
    // Desktop and editor platforms end here, whatever the two mobile flags say.
    default: return false;
    }
}

std::string BuildSetting::GetPosterVideoID(RuntimePlatform platform, AspectRatio aspectRatio) const {
    // Only 16:9 selects the wide video; every other ratio gets the portrait one. This matters on
    // Android and iOS alone, since the desktop platforms have a single video.
    bool wide = aspectRatio == AspectRatio::w16h9;
    // Points at the chosen member to avoid copying it, and stays null for a platform without a
    // poster video.
    const std::optional<std::string>* video = nullptr;
    switch (platform) {
    case RuntimePlatform::Android: video = wide ? &AndroidPosterVideo : &AndroidPosterVideoPortrait; break;
    case RuntimePlatform::IPhonePlayer: video = wide ? &iOSPosterVideo : &iOSPosterVideoPortrait; break;
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::OSXEditor: video = &MacPosterVideo; break;
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::WindowsEditor: video = &WindowsPosterVideo; break;
    default: break;
    }
    // Two separate cases give the empty text: no video for the platform (null pointer) and a video
    // that is not configured (empty optional).
    return video && *video ? **video : std::string();
}

std::string BuildSetting::ManifestName(RuntimePlatform) const { return {}; }

} // namespace qv
