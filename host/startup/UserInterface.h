#pragma once
// The component that starts the application: wires error reporting, the event hub and the native
// layer, adds the screen controllers, serves the page, initialises the catalogues while the splash
// shows progress, builds the page address, creates the main view and binds every controller. Then
// it keeps the page alive, forwards lifecycle events to it and removes the splash once it runs.
#include "host/events/ApplicationEventHandler.h"
#include "host/platform/BuildSetting.h"
#include "host/files/CachedAssetsPath.h"
#include "host/resources/FileProcessor.h"
#include "host/platform/IClipboard.h"
#include "host/startup/IContentManager.h"
#include "host/resources/IUIResourceServer.h"
#include "host/platform/IUrlOpener.h"
#include "host/startup/JSPromise.h"
#include "host/platform/MetricsHandler.h"
#include "host/platform/QuorvaneBuildSettings.h"
#include "host/platform/RemoteConfigWrapper.h"
#include "host/platform/RuntimePlatform.h"
#include "host/splash/SplashScreen.h"

#include "engine/Component.h"
#include "engine/Routine.h"
#include "viewkit/Event.h"
#include "viewkit/Types.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Texture2D;
}

namespace qv {

class ContentBase;
class CCItem;
class IUIEventInputHandler;
class MainView;
class InterfaceControllerBase;
class ManuscriptController;
class ModalView;
class PreviewController;
class ProductsController;
class IMicrophoneDevice;
class UIEventQueue;

// Which texture compressions the GPU takes; decides the page's texture flavours.
struct GpuTextureSupport {
    bool pvrtcRgba4 = false;
    bool astcHdr6x6 = false;
    bool astc6x6 = false;
};

// The facts that the page address reports.
struct PageQueryFacts {
    std::string appVersion;
    std::string buildVersion;
    std::string environment;
    std::string deviceModel;
    std::string deviceOs;
    std::string bundleId;
    std::string appName;
    RuntimePlatform platform = CurrentPlatform();
    bool isChromebook = false;
    std::optional<std::string> locale;
    std::int64_t loadTimeMS = 0;
    GpuTextureSupport gpu;
};

// The orientations the screen may take.
struct ScreenOrientations {
    bool autoRotation = false;
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeLeft = false;
    bool landscapeRight = false;
    bool operator==(const ScreenOrientations&) const = default;
};

class UserInterface : public engine::Component {
public:
    static constexpr int REST_FRAMES = 3;
    static constexpr double UI_ALIVE_INTERVAL = 0.5;
    // How long a page call that needs the catalogues waits for them before it is refused.
    static constexpr std::chrono::milliseconds CATALOGUE_WAIT{60000};
    // One of the host's own page calls, which need no catalogue.
    static bool IsHostPageCall(const std::string& name);

    UserInterface();
    ~UserInterface() override;

    // Where the page files are served from; empty: the build setting's folder beside the built-in
    // resources. Set before the component starts.
    std::filesystem::path uiFolder;
    // Where the resource server finds thumbnails, captures and creator icons. Set before the
    // component starts.
    UIResourceSources resourceSources = UIResourceSources::Default();
    // Pump the view kit in this component's frame update (the program has no other pump).
    bool pumpViewKit = true;
    // Adds the animation manager to the start-up object once the catalogues are set up. The stage
    // is built on the host, so the program installs it; without one start-up adds none.
    static inline std::function<void(engine::Object&)> CreateAnimationManager;
    // Makes the microphone device that start-up registers with MicrophoneService. Speech builds it
    // on the host, so the program installs it; without one start-up reports an error.
    static inline std::function<std::unique_ptr<IMicrophoneDevice>()> CreateMicrophoneDevice;
    // What else the page's calls need besides the catalogues (the saved characters listed): true
    // once it is there. Start-up waits for it after the catalogues, at most STARTUP_DATA_WAIT.
    static inline std::function<bool()> StartUpDataReady;
    static constexpr double STARTUP_DATA_WAIT = 30.0;
    // Handed every audio-session change (its mode); the platform's audio management restarts the
    // audio output for "playback". The program installs it; without one a change is only logged.
    static inline std::function<void(const std::string& mode)> ResetAudio;
    // The content catalogue: create adds it to the start-up object set up over the packed-asset
    // index, initialize starts its load. Content builds on the host, so the program installs it;
    // without one start-up reports an error and goes on without a catalogue.
    struct ContentDatabaseHook {
        std::function<IContentManager<ContentBase>*(engine::Object&, std::shared_ptr<const CachedAssetsPath>)> create;
        std::function<void(IContentManager<ContentBase>&, const BuildSetting&, std::function<void(float)>)> initialize;
    };
    static inline ContentDatabaseHook CreateContentDatabase;
    // The creator item catalogue, the same way: create adds it set up over the index, listen
    // subscribes it to the content catalogue's added and removed records, initialize starts its
    // load. Without one start-up reports an error and goes on without a creator catalogue.
    struct CreatorDatabaseHook {
        std::function<IContentManager<CCItem>*(engine::Object&, std::shared_ptr<const CachedAssetsPath>)> create;
        std::function<void(IContentManager<CCItem>&, IContentManager<ContentBase>&)> listen;
        std::function<void(IContentManager<CCItem>&, std::function<void(float)>)> initialize;
    };
    static inline CreatorDatabaseHook CreateCreatorDatabase;
    // The preview and manuscript controllers belong to the manuscript subsystem, which builds on
    // the host; the program installs how they are added. Without them start-up adds neither.
    template <class T>
    struct AddedController {
        T* controller = nullptr;
        InterfaceControllerBase* base = nullptr;
    };
    static inline std::function<AddedController<PreviewController>(engine::Object&)> AddPreviewController;
    static inline std::function<AddedController<ManuscriptController>(engine::Object&)> AddManuscriptController;
    // The character creator's controller sits above the characters and the manuscript subsystem;
    // without it start-up adds none and says so.
    static inline std::function<InterfaceControllerBase*(engine::Object&)> AddCharacterCreatorController;
    // The sharing controller and the desktop file dialogs' page calls belong to the platform
    // services above the host; without them start-up adds neither.
    static inline std::function<InterfaceControllerBase*(engine::Object&)> AddShareController;
    static inline std::function<InterfaceControllerBase*(engine::Object&)> AddFileDialogController;
    // The store controller and its download API belong to the platform services above the host;
    // the program installs how the API starts (once the event hub is provided) and how the
    // controller is added. Without them start-up adds no store controller.
    static inline std::function<void()> InitializeStoreController;
    static inline std::function<AddedController<ProductsController>(engine::Object&)> AddProductsController;
    // The outside sign-in pages, the platform sign-in and the ads belong to the platform services
    // too; without them start-up adds none and says so. The outside pages' controller is given
    // the main view's base address, whose requests it lets through.
    struct ThirdPartyHook {
        std::function<InterfaceControllerBase*(engine::Object&)> add;
        std::function<void(InterfaceControllerBase&, const std::string&)> setInterceptURL;
    };
    static inline ThirdPartyHook AddThirdPartyController;
    static inline std::function<InterfaceControllerBase*(engine::Object&)> AddAuthController;
    static inline std::function<InterfaceControllerBase*(engine::Object&)> AddAdController;
    // Raised with the browser address of the main view each time the kit has created it.
    viewkit::Event<const std::string&> MainViewAddressReady;

    // The desktop services behind the host's page calls; the Linux ones unless replaced.
    void SetClipboard(std::unique_ptr<IClipboard> clipboard);
    void SetUrlOpener(std::unique_ptr<IUrlOpener> opener);
    IClipboard& Clipboard();
    IUrlOpener& UrlOpener();
    // Replaces the remote configuration client; none leaves the host without one.
    void SetRemoteConfig(std::unique_ptr<RemoteConfigWrapper> config) { remoteConfig_ = std::move(config); }

    // The page has started ("UIInitialized").
    void OnUIInitialized();
    // Starts the view restart ("RestartUI").
    void RestartUI();
    void EnableNotifications();
    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame);

    // The host's own page calls, registered on the main view at every ready-for-bindings, before
    // the controllers'. Those answering a promise return its text.
    void BindHostPageCalls();
    void CopyTextToClipboard(const std::string& text);
    // Opens http and https addresses only; anything else is refused, logged and reported.
    void OpenUrl(const std::string& address);
    void OnLog(const std::string& text);
    void SetFirebaseUserId(const std::string& userId);
    void LogFirebaseEvent(const std::string& key, const std::string& jsonProperties);
    void SetFirebaseUserProperty(const std::string& key, const std::string& value);
    void UninitializeGoogleDrive();
    std::string InitializeGoogleDrive();
    // A missing text (none) is rejected like an empty one.
    std::string SetSerializedLocalStorage(const std::optional<std::string>& json);
    std::string GetSerializedLocalStorage();
    void RequestFirebaseMessagingToken();
    std::string GetRemoteConfigValue(const std::string& json);
    std::string GetDeviceLanguage();
    std::string SetValidDeviceOrientations(const std::string& json);
    std::string GetNotificationSettings();

    void AudioSessionChanged(const std::string& mode);
    void DeviceNotificationTokenChanged(const std::string& token);
    void KeyboardVisibilityChanged(bool visible, const viewkit::KeyboardArea& area);
    void OnCacheCleared() { uiCacheCleared = true; }

    // The page address's query string: 18 pairs, the first after "?".
    static std::string BuildQueryString(const PageQueryFacts& facts);
    // URL form escaping, with the blank's "+" then written "%20".
    static std::string EscapeURL(const std::string& text);
    static std::string SerializePlatformName(RuntimePlatform platform);
    // The locale up to its first "-"; "en" without one (UserLanguage::LanguageOf).
    static std::string LanguageOfLocale(const std::optional<std::string>& locale);
    static std::string TextureFlavorName(const GpuTextureSupport& gpu);
    static std::string OldTextureFlavorName(const GpuTextureSupport& gpu);
    static ScreenOrientations OrientationsFor(bool isTablet);
    // This machine's facts (device model, system, GPU) with the active setting's texts.
    static PageQueryFacts CollectQueryFacts(const BuildSetting& setting, std::int64_t loadTimeMS);

    // State, read by tests and by the host's page calls.
    bool isUIInitialized = false;
    bool isRestartingUI = false;
    bool uiCacheCleared = false;
    bool notificationsEnabled = false;
    bool runInBackground = true;
    std::string queryParameters;
    std::optional<std::string> deepLink;
    ScreenOrientations screenOrientations;

    MainView* GetMainView() const { return mainView_; }
    ModalView* GetModalView() const { return modalView_; }
    SplashScreen* GetSplashScreen() const { return splashScreen_.get(); }
    // Off in a process that nobody watches (a film's segment worker): the splash is not drawn.
    static void SetSplashDrawn(bool drawn);
    // The splash's picture on the device while it shows.
    const engine::Texture2D* SplashPicture() const { return splashPicture_.get(); }
    ApplicationEventHandler* Hub() const { return hub_.get(); }
    UIEventQueue* EventQueue() const { return eventQueue_; }
    IUIResourceServer* FileProcessor() const { return uiFileProcessor_; }
    RemoteConfigWrapper* RemoteConfig() const { return remoteConfig_.get(); }
    const BuildSetting* ActiveBuildSetting() const { return activeSetting_; }
    bool ResourcesAndViewsDone() const { return resourcesAndViewsDone_; }
    int ReadyCount() const { return readyCount_; }
    std::uint64_t LastReadyOrder() const { return lastReadyOrder_; }

    PreviewController* previewController = nullptr;
    InterfaceControllerBase* previewControllerBase = nullptr;
    ProductsController* productsController = nullptr;
    InterfaceControllerBase* productsControllerBase = nullptr;
    InterfaceControllerBase* thirdPartyController = nullptr;
    InterfaceControllerBase* shareController = nullptr;
    InterfaceControllerBase* fileDialogController = nullptr;
    ManuscriptController* manuscriptController = nullptr;
    InterfaceControllerBase* manuscriptControllerBase = nullptr;
    InterfaceControllerBase* characterCreatorController = nullptr;
    InterfaceControllerBase* authController = nullptr;
    InterfaceControllerBase* adController = nullptr;

    void Start() override;
    void Update() override;
    void OnPostRender() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    engine::Routine StartUp();
    engine::Routine InitializeResourcesAndViews(std::chrono::steady_clock::time_point stopwatch);
    engine::Routine CheckUIAlive(double interval);
    engine::Routine RestartMainView();
    engine::Routine ConnectGoogleDrive(JSPromise promise, std::string environment);
    void WireUp();
    void CreateMainView();
    void BindControllers();
    std::filesystem::path UIFolder() const;
    void Unpublish();
    // The splash's last drawing over the whole screen.
    void ShowSplash();

    std::shared_ptr<QuorvaneBuildSettings> buildSettings_;
    BuildSetting* activeSetting_ = nullptr;
    std::shared_ptr<const CachedAssetsPath> cachedPaths_;
    std::unique_ptr<SplashScreen> splashScreen_;
    std::unique_ptr<engine::Texture2D> splashPicture_;
    std::uint64_t splashUploaded_ = 0; // the splash revision on the device
    std::unique_ptr<ApplicationEventHandler> hub_;
    std::unique_ptr<IMicrophoneDevice> microphone_;
    UIEventQueue* eventQueue_ = nullptr;
    std::unique_ptr<IUIEventInputHandler> eventInputHandler_;
    IUIResourceServer* uiFileProcessor_ = nullptr;
    std::unique_ptr<RemoteConfigWrapper> remoteConfig_;
    std::unique_ptr<IClipboard> clipboard_;
    std::unique_ptr<IUrlOpener> urlOpener_;
    MetricsHandler metricsHandler_;
    MainView* mainView_ = nullptr;
    ModalView* modalView_ = nullptr;
    IContentManager<ContentBase>* contentManager_ = nullptr;
    IContentManager<CCItem>* characterItemManager_ = nullptr;
    std::chrono::steady_clock::time_point stopwatch_{};
    bool resourcesAndViewsDone_ = false;
    bool cataloguesLoaded_ = false;
    int readyCount_ = 0;
    std::uint64_t lastReadyOrder_ = 0;
    viewkit::HandlerId keyboardHandler_ = 0;
};

} // namespace qv
