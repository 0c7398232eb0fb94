#pragma once
// One named build configuration. Members carry their defaults; a field missing from the JSON of
// the settings resource keeps it. Text fields without a default are nullopt ("missing").
#include "engine/Json.h"
#include "host/screen/AspectRatio.h"
#include "host/splash/BackgroundShader.h"
#include "host/platform/NativeCompileOption.h"
#include "host/platform/RuntimePlatform.h"
#include "host/platform/TextureFlavor.h"

#include <optional>
#include <string>

namespace qv {

struct BuildSetting {
    using OptText = std::optional<std::string>;

    std::string NiceName = "Development";
    std::string AppName = "Quorvane";
    std::string QuorvaneEnvironment = "staging";
    std::string BundleIdentifier = "com.quorvane.testbuild";
    std::string AppStoreID = "";
    // A project key; never logged.
    std::string CrashReporterKey = "";
    std::string iOSAdMob = "";
    std::string AndroidAdMob = "";
    OptText iOSContentManifest;
    OptText AndroidContentManifest;
    OptText WindowsContentManifest;
    OptText MacContentManifest;
    OptText iOSPosterVideoPortrait;
    OptText iOSPosterVideo;
    OptText AndroidPosterVideoPortrait;
    OptText AndroidPosterVideo;
    OptText WindowsPosterVideo;
    OptText MacPosterVideo;
    OptText iOSPodInstallFile;
    OptText iOSFireBasePlist;
    bool iOSEnableNotifications = false;
    bool AndroidEnableNotifications = false;
    std::string WindowsAIPFile = "";
    std::string WindowsUpgradeCode = "";
    int DesktopExportWidth = 0;
    int DesktopExportHeight = 0;
    int MobileExportWidth = 0;
    int MobileExportHeight = 0;
    bool SplitApplicationBinary = false;
    std::string MacAppStoreCategory = "public.app-category.entertainment";
    std::string MacApplicationCertificate = "";
    std::string MacInstallerCertificate = "";
    std::string MacAppInfoString = "Quorvane Product";
    bool MacSignBinaries = true;
    bool MacCreateInstaller = true;
    // Engine objects used by the installer build; held as resource paths.
    OptText MacInstallerBackground;
    OptText MacInstallerWelcome;
    OptText MacInstallerReadme;
    OptText MacInstallerConclusion;
    OptText MacPreinstallerScript;
    std::string Version = "1.3.0";
    std::string BuildVersion = "1";
    bool Active = true;
    bool UseLocalAnimator = false;
    bool DisableContentUpdate = false;
    bool ProductionBuild = false;
    bool DisableInputEvents = false;
    bool DisableVoiceChecksums = false;
    bool IsCharacterBakingDisabled = false;
    BackgroundShader CharacterBackgroundShader = BackgroundShader::OverlayShader;
    NativeCompileOption CompileOption = NativeCompileOption::Release;
    TextureFlavor TextureCompressionType = TextureFlavor::PVRTC;
    OptText DefaultFemaleVoice;
    OptText DefaultMaleVoice;
    std::string ImageResourcesPath = "ImageResources/Consumer/";
    bool UseInternalUI = false;
    bool ShowProgressOnSplash = true;
    bool ShowPercentTextOnSplash = true;
    bool IncludeDovinaAnimator = false;
    bool ExcludeQuorvaneAnimator = false;
    std::string UserInterfaceFiles = "ui";
    std::string ContentTemplateFiles = "contentTemplates";
    OptText BuildPipeline;
    std::string WindowsUIFile = "desktopWindows.html";
    std::string OSXUIFile = "desktopOSX.html";
    std::string iPadUIFile = "iPad.html";
    std::string iPhoneUIFile = "iPhone.html";
    std::string AndroidTabletUIFile = "Android.html";
    std::string AndroidPhoneUIFile = "Android.html";
    bool IsEditing = false;
    bool DisplayOSXOptions = false;
    bool DisplayWindowsOptions = false;
    bool DisplayAndroidOptions = false;
    bool DisplayiOSOptions = false;
    bool IsCollapsed = false;
    bool Common = false;
    bool Paths_Voices = false;

    bool IsNotificationsEnabled(RuntimePlatform platform) const;
    // A missing video name gives the empty text.
    std::string GetPosterVideoID(RuntimePlatform platform, AspectRatio aspectRatio) const;
    std::string ManifestName(RuntimePlatform target) const;

    // Fields absent from the object, or of the wrong type (logged), keep their defaults. Enums
    // are read from their number or their name.
    static BuildSetting FromJson(const engine::Json& object);
    engine::Json ToJson() const;
};

} // namespace qv
