/*
 * Brings the application's interface up and keeps it running: two guarded stages load the settings
 * and wire the services, then a routine spread over many frames publishes the catalogues, creates
 * the page and waits for loading to finish. The event hub links the platform to the page, since
 * its events are forwarded as page events through the main view. A few flags join the parts:
 * isUIInitialized ends the splash screen and arms the check for a dead page, isRestartingUI marks
 * a rebuild in progress, and cataloguesLoaded_ releases page calls held back during loading. The
 * settings and splash screen must exist before the wiring, and the main view before the routine
 * that creates its page.
 */
#include "host/startup/UserInterface.h"

#include "host/events/AppLifecycleBridge.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/InterfaceControllerBase.h"
#include "host/platform/CrashReporter.h"
#include "host/resources/FileProcessor.h"
#include "host/resources/StaticUIAssetsProcessor.h"
#include "host/files/FilePaths.h"
#include "host/files/InternalFileHandle.h"
#include "host/platform/IMainActivity.h"
#include "host/startup/MainView.h"
#include "host/helpers/MemHelp.h"
#include "host/startup/MicrophoneService.h"
#include "host/startup/ModalView.h"
#include "host/splash/SimpleSplashScreen.h"
#include "host/events/UIEventQueue.h"
#include "host/events/UITouchEventInputHandler.h"
#include "host/platform/UserLanguage.h"

#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "viewkit/ViewKit.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace qv {

UserInterface::UserInterface() = default;

UserInterface::~UserInterface() = default;

// ---- page address --------------------------------------------------------------------------

std::string UserInterface::EscapeURL(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string escaped;
    // The loop works on bytes, not characters, so a UTF-8 "é" (C3 A9) becomes "%C3%A9". The
    // unsigned type matters: with a signed char, bytes above 127 would be negative and the shift
    // below would index outside the digit table.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '*') {
            escaped += static_cast<char>(c);
        } else if (c == ' ') {
            escaped += '+';
        } else {
            escaped += '%';
            // The high half of the byte comes first, then the low half: for C3 the shift gives 12,
            // which is "C", and the mask gives 3, which is "3".
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }
    // Only blanks became "+" above (a "+" of the text is "%2B"), so they all turn into "%20".
    std::string out;
    for (char c : escaped) {
        if (c == '+') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return out;
}

std::string UserInterface::SerializePlatformName(RuntimePlatform platform) {
    switch (platform) {
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::OSXEditor: return "desktop";
    case RuntimePlatform::IPhonePlayer: return "ios";
    case RuntimePlatform::Android: return "android";
    // Linux is a desktop: it takes the desktop page and features.
    case RuntimePlatform::LinuxPlayer:
    case RuntimePlatform::LinuxEditor: return "desktop";
    }
    // Reached only for a value outside the cases above. With no default label in the switch, a
    // compiler can still warn when a new platform is added to the enum and not handled here.
    return "multiplatform";
}

std::string UserInterface::LanguageOfLocale(const std::optional<std::string>& locale) {
    return UserLanguage::LanguageOf(locale);
}

std::string UserInterface::TextureFlavorName(const GpuTextureSupport& gpu) {
    // The order decides when a GPU supports several formats: PVRTC wins over ASTC. "etc1" is the
    // fallback and is not tested for, so a record with every flag false also yields it.
    if (gpu.pvrtcRgba4) return "pvrtc";
    if (gpu.astcHdr6x6) return "astc";
    return "etc1";
}

std::string UserInterface::OldTextureFlavorName(const GpuTextureSupport& gpu) {
    // Plain 6x6 ASTC is asked first here, while the newer name looks at the HDR variant. A GPU
    // with both pvrtcRgba4 and astc6x6 therefore reports "pvrtc" as textureFlavor but "astc" as
    // oldTextureFlavor.
    return gpu.astc6x6 ? "astc" : TextureFlavorName(gpu);
}

std::string UserInterface::BuildQueryString(const PageQueryFacts& f) {
    // Only the device model, the system description and the application name pass through
    // EscapeURL. The other values go in as they are, so they must not contain "&", "#" or blanks,
    // which would break the query apart. A new pair holding free text needs escaping here too.
    const std::pair<const char*, std::string> pairs[] = {
        {"appVersion", f.appVersion},
        {"buildVersion", f.buildVersion},
        {"environment", f.environment},
        {"deviceModel", EscapeURL(f.deviceModel)},
        {"deviceOs", EscapeURL(f.deviceOs)},
        {"deviceId", "enginePlayerDeviceId"},
        {"bundleId", f.bundleId},
        {"appName", EscapeURL(f.appName)},
        {"isEditor", "false"},
        {"logging", "false"},
        {"skipTutorial", "false"},
        {"platform", SerializePlatformName(f.platform)},
        {"isSpecialDevice", f.isChromebook ? "chromebook" : "normal"},
        {"language", LanguageOfLocale(f.locale)},
        {"contentQuality", "hq"},
        {"loadTimeMS", std::to_string(f.loadTimeMS)},
        {"textureFlavor", TextureFlavorName(f.gpu)},
        {"oldTextureFlavor", OldTextureFlavorName(f.gpu)},
    };
    std::string query;
    for (const auto& [key, value] : pairs) {
        // The string is empty only before the first pair, so that one gets "?" and the rest "&":
        // "?appVersion=1.2&buildVersion=34&...".
        query += query.empty() ? "?" : "&";
        query += key;
        query += "=";
        query += value;
    }
    return query;
}

namespace {

std::string ReadFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    // A file that cannot be opened and one without any line both give an empty string, which
    // DeviceModel takes as "not known".
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    return line;
}

std::string DeviceModel() {
    const std::string product = ReadFirstLine("/sys/class/dmi/id/product_name");
    const std::string vendor = ReadFirstLine("/sys/class/dmi/id/sys_vendor");
    // The vendor is used only beside a product name: product "Model A" with vendor "Maker B" gives
    // "Model A (Maker B)", with no vendor just "Model A", and a vendor alone still gives "Linux
    // PC".
    if (product.empty()) return "Linux PC";
    return vendor.empty() ? product : product + " (" + vendor + ")";
}

} // namespace

PageQueryFacts UserInterface::CollectQueryFacts(const BuildSetting& setting, std::int64_t loadTimeMS) {
    PageQueryFacts facts;
    facts.appVersion = setting.Version;
    facts.buildVersion = setting.BuildVersion;
    facts.environment = setting.QuorvaneEnvironment;
    facts.deviceModel = DeviceModel();
    facts.deviceOs = CrashHelp::SystemDescription();
    facts.bundleId = setting.BundleIdentifier;
    facts.appName = setting.AppName;
    facts.platform = CurrentPlatform();
    // Without a main activity the device counts as an ordinary one, and the query says "normal".
    facts.isChromebook = IMainActivity::Current() && IMainActivity::Current()->IsChromebook();
    facts.locale = UserLanguage::GetUserLocale();
    facts.loadTimeMS = loadTimeMS;
    // No renderer asks the GPU yet: none of the mobile compressions is claimed.
    facts.gpu = GpuTextureSupport{};
    return facts;
}

// Landscape and portrait exclude each other: a tablet may turn between the two landscape
// positions, anything else keeps upright portrait.
ScreenOrientations UserInterface::OrientationsFor(bool isTablet) {
    ScreenOrientations o;
    o.autoRotation = true;
    o.landscapeLeft = isTablet;
    o.landscapeRight = isTablet;
    o.portrait = !isTablet;
    o.portraitUpsideDown = false;
    return o;
}

// Decides which page calls may run while the catalogues are still loading; the call gate set in
// InitializeResourcesAndViews holds back every name not in this list. A new host call that must
// answer during loading has to be added here. The match is exact, including case, so "openUrl" is
// found and "OpenUrl" is not.
bool UserInterface::IsHostPageCall(const std::string& name) {
    static const char* const names[] = {
        "CopyTextToClipboard", "openUrl", "OnLog", "SetFirebaseUserId", "LogFirebaseEvent", "SetFirebaseUserProperty",
        "UIInitialized", "RestartUI", "UninitializeGoogleDrive", "InitializeGoogleDrive", "SetSerializedLocalStorage",
        "GetSerializedLocalStorage", "RequestFirebaseMessagingToken", "GetRemoteConfigValue", "GetDeviceLanguage",
        "SetValidDeviceOrientations", "enableNotifications", "getNotificationSettings"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// ---- lifecycle -----------------------------------------------------------------------------

void UserInterface::Start() { StartRoutine(StartUp()); }

void UserInterface::Update() {
    if (!pumpViewKit) return;
    if (auto* kit = viewkit::ViewKit::Instance()) kit->Update();
}

namespace {
// One switch for the whole process, not for one instance. Turning it off only stops the drawing;
// OnPostRender still unloads the splash screen once the page has started.
bool g_splashDrawn = true;
} // namespace

void UserInterface::SetSplashDrawn(bool drawn) { g_splashDrawn = drawn; }

void UserInterface::OnPostRender() {
    if (!splashScreen_) return;
    if (!isUIInitialized) {
        if (!g_splashDrawn) return;
        splashScreen_->Draw();
        ShowSplash();
    } else {
        // Runs in the first render after the page reports its start. From then on splashScreen_ is
        // null and the method returns at once, so a later RestartUI does not bring the splash
        // back. This can happen while the catalogues still load, which is why the loading routine
        // tests splashScreen_ before each use.
        splashScreen_->Unload();
        splashScreen_.reset();
        splashPicture_.reset();
    }
}

void UserInterface::ShowSplash() {
    const auto* simple = dynamic_cast<const SimpleSplashScreen*>(splashScreen_.get());
    // Another kind of splash screen makes the cast null, and a frame without pixels has no size to
    // build a texture from; in both cases there is nothing to upload.
    if (!simple || simple->Frame().Empty()) return;
    const engine::Image& frame = simple->Frame();
    // Uploading a screen-sized picture is most of a frame's work on a software renderer: only a new one goes up.
    if (!splashPicture_ || simple->Revision() != splashUploaded_) {
        if (!splashPicture_) {
            splashPicture_ = std::make_unique<engine::Texture2D>(frame.Width(), frame.Height(), engine::TextureFormat::RGBA32, false);
        }
        splashPicture_->SetFromImage(frame);
        splashPicture_->Apply(false);
        splashUploaded_ = simple->Revision();
    }
    engine::Graphics::Blit(splashPicture_.get(), nullptr);
}

void UserInterface::OnApplicationQuit() {
    if (IMicrophoneDevice* device = MicrophoneService::Device()) device->DestroyDevice();
}

void UserInterface::OnDestroy() {
    // The keyboard handler and the cache callback capture this object, so the kit must let go of
    // them before it is gone. The kit itself may already be missing at shutdown, hence the test.
    if (auto* kit = viewkit::ViewKit::Instance()) {
        kit->KeyboardVisibilityChanged.Unsubscribe(keyboardHandler_);
        kit->SetCacheClearedCallback(nullptr);
        kit->SetFileHandlerFactory(nullptr);
    }
    Unpublish();
}

// Withdraws each service only while it still points at this instance's object. If another instance
// has published its own hub in the meantime, the comparison fails and that hub stays in place.
void UserInterface::Unpublish() {
    if (hub_ && ApplicationEventServiceProvider::ApplicationEventService() == hub_.get()) {
        ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
    }
    if (microphone_ && MicrophoneService::Device() == microphone_.get()) MicrophoneService::ProvideMicrophoneService(nullptr);
    if (contentManager_ && ContentServiceProvider::ContentDatabase() == contentManager_) {
        ContentServiceProvider::ProvideContentService(nullptr);
    }
    if (characterItemManager_ && CharacterCreatorService::ContentDatabase() == characterItemManager_) {
        CharacterCreatorService::ProvideCreatorItemService(nullptr);
    }
}

// An explicitly set uiFolder wins and is used as it is. Otherwise the folder from the active
// setting, or the default one before a setting is loaded, is placed beside the resource root: root
// "/app/res" and folder "ui" give "/app/ui". By the rules of std::filesystem, an absolute folder
// name replaces the base altogether.
std::filesystem::path UserInterface::UIFolder() const {
    if (!uiFolder.empty()) return uiFolder;
    const std::string folder = activeSetting_ ? activeSetting_->UserInterfaceFiles : QuorvaneBuildSettings::FrontendModuleDirectory;
    return engine::Resources::Root().parent_path() / folder;
}

// ---- start-up ------------------------------------------------------------------------------

engine::Routine UserInterface::StartUp() {
    // Taken before any other work, so that the loadTimeMS sent to the page covers the whole
    // start-up up to the building of the query.
    stopwatch_ = std::chrono::steady_clock::now();
    try {
        std::error_code ec;
        // With the error code passed in, exists returns false on a failed lookup instead of
        // throwing, so an unreadable location ends in the empty index like an absent one.
        if (std::filesystem::exists(std::filesystem::path(InternalFileHandle::PackedAssetsRoot()) /
                                        InternalFileHandle::ASSETS_INDEX_FILE, ec)) {
            cachedPaths_ = CachedAssetsPath::RebuildFromFile(InternalFileHandle::ASSETS_INDEX_FILE);
        } else {
            // Nothing is packed with the program yet: an empty index, not a dead start.
            engine::Log::Warning("UserInterface: no packed-asset index " + InternalFileHandle::ASSETS_INDEX_FILE +
                                 ", starting with none");
            cachedPaths_ = std::make_shared<CachedAssetsPath>("", true);
        }

        buildSettings_ = QuorvaneBuildSettings::Load();
        if (!buildSettings_) throw std::runtime_error("the build configuration resource is missing");
        activeSetting_ = buildSettings_->GetActiveBuildSetting();
        if (!activeSetting_) throw std::runtime_error("the build configuration has no settings");

        // The key comes from the active setting, so the reporter can start only after the settings
        // are loaded. The two callbacks after it then route reports and breadcrumbs into the
        // running reporter.
        CrashReporter::Start(activeSetting_->CrashReporterKey);
        CrashHelp::SetLogCallback([](const std::string& cls, const std::string& message, const std::exception* e) {
            CrashReporter::Notify(cls, message, e ? std::optional<std::string>(CrashHelp::StackTraceOf(*e)) : std::nullopt);
        });
        CrashHelp::SetBreadcrumbCallback([](const std::string& text) { CrashReporter::LeaveBreadcrumb(text); });

        splashScreen_ = SimpleSplashScreen::CreateSplashScreen(*activeSetting_, GetScene(), CurrentPlatform(),
                                                               MainView::IsTablet());
        splashScreen_->SetTitle("Copying Data ...");

        FilePaths::SetApplicationSavePath(FilePaths::PersistentDataPath());
    } catch (const std::exception& e) {
        CrashHelp::Report("UserInterface", std::string("Start-up failed: ") + e.what(), e);
        // A failure in this stage ends the start-up: WireUp uses activeSetting_ and splashScreen_
        // without testing them, so it must not run unless both were set above.
        co_return;
    }

    try {
        WireUp();
    } catch (...) {
        // Unlike the first stage, a failure here undoes nothing: services published before the
        // exception stay published until Unpublish withdraws them.
        CrashHelp::Report("UserInterface", "Unable to start application", std::current_exception());
    }
    co_await engine::NextFrame{};
}

// Runs once, after the first stage of StartUp. An exception from here is caught and reported
// there, and the steps after the throwing one are skipped, so the order also decides what exists
// after a failure.
void UserInterface::WireUp() {
    runInBackground = false;
    if (IMainActivity* activity = IMainActivity::Current()) activity->Initialize();
    splashScreen_->SetTitle("Initializing UI...");

    if (activeSetting_->IsNotificationsEnabled(CurrentPlatform())) EnableNotifications();

    hub_ = std::make_unique<ApplicationEventHandler>();
    if (CreateMicrophoneDevice) microphone_ = CreateMicrophoneDevice();
    if (microphone_) {
        MicrophoneService::ProvideMicrophoneService(microphone_.get());
    } else {
        engine::Log::Error("UserInterface: no microphone device is installed");
    }

    eventQueue_ = GetObject().AddComponent<UIEventQueue>();
    eventInputHandler_ = std::make_unique<UITouchEventInputHandler>(eventQueue_);
    eventQueue_->Initialize(activeSetting_->DisableInputEvents);

    // These handlers are attached before the hub is published below, so whoever raises an event
    // through the service already finds them in place.
    hub_->RecievedMemoryWarning().Subscribe([] { MemHelp::CollectAndUnloadResources(); });
    hub_->AudioSessionWasChangedEvent().Subscribe([this](const std::string& mode) { AudioSessionChanged(mode); });
    hub_->RecievedNotificationToken().Subscribe([this](const std::string& token) { DeviceNotificationTokenChanged(token); });
    // The link is only stored, because no page exists yet that could take it; OnUIInitialized
    // passes it on.
    hub_->EngineStarted().Subscribe([this](const std::string& link) { deepLink = link; });

    ApplicationEventServiceProvider::ProvideApplicationEventService(hub_.get());

    // The text-plate object goes to the text-plate service here once staging has one.
    if (InitializeStoreController) {
        InitializeStoreController();
    } else {
        engine::Log::Error("UserInterface: no store controller is installed");
    }

    auto& object = GetObject();
    // Each controller comes from an installable hook, and an empty hook leaves its pointer null,
    // which the later uses test for. Where two pointers are returned, the typed one is for callers
    // and the base one is what BindControllers goes through.
    if (AddPreviewController) {
        const AddedController<PreviewController> added = AddPreviewController(object);
        previewController = added.controller;
        previewControllerBase = added.base;
    }
    if (AddProductsController) {
        const AddedController<ProductsController> added = AddProductsController(object);
        productsController = added.controller;
        productsControllerBase = added.base;
    }
    if (AddThirdPartyController.add) {
        thirdPartyController = AddThirdPartyController.add(object);
    } else {
        engine::Log::Error("UserInterface: no controller of outside sign-in pages is installed");
    }
    if (AddShareController) shareController = AddShareController(object);
    if (AddFileDialogController) fileDialogController = AddFileDialogController(object);
    if (AddManuscriptController) {
        const AddedController<ManuscriptController> added = AddManuscriptController(object);
        manuscriptController = added.controller;
        manuscriptControllerBase = added.base;
    }
    if (AddCharacterCreatorController) {
        characterCreatorController = AddCharacterCreatorController(object);
    } else {
        engine::Log::Error("UserInterface: no character creator controller is installed");
    }
    if (AddAuthController) {
        authController = AddAuthController(object);
    } else {
        engine::Log::Error("UserInterface: no sign-in controller is installed");
    }
    if (AddAdController) {
        adController = AddAdController(object);
    } else {
        engine::Log::Error("UserInterface: no ads controller is installed");
    }
    // Done after all controllers are added, so the preview pointer has its final value. It may
    // still be null when no preview hook is installed, and the receivers then get null.
    if (shareController) shareController->previewController = previewController;
    if (manuscriptControllerBase) manuscriptControllerBase->previewController = previewController;
    if (characterCreatorController) characterCreatorController->previewController = previewController;

    StaticUIAssetsProcessor::Settings page;
    page.buildSetting = *activeSetting_;
    page.packagedFolder = UIFolder().string();
    uiFileProcessor_ = object.AddComponent<qv::FileProcessor>(std::move(page), resourceSources);
    uiFileProcessor_->RegisterProcessors();

    viewkit::ViewKit* kit = viewkit::ViewKit::Instance();
    if (!kit) throw std::runtime_error("no view kit");
    // One handler is made and shared: the factory returns the same one each time it is asked,
    // including for a view made by a restart.
    std::shared_ptr<viewkit::FileHandler> handler = uiFileProcessor_->CreateMobileFileHandler();
    kit->SetFileHandlerFactory([handler] { return handler; });
    // Set before the callback is installed, so the wait in front of StartProcessing passes at once
    // unless the flag is cleared in between.
    uiCacheCleared = true;

    screenOrientations = OrientationsFor(MainView::IsTablet());
    kit->SetCacheClearedCallback([this] { OnCacheCleared(); });

    engine::Scene& scene = GetScene();
    engine::Object* mainObject = scene.Find("MainView");
    engine::Object* modalObject = scene.Find("ModalView");
    mainView_ = mainObject ? mainObject->GetComponent<MainView>() : nullptr;
    modalView_ = modalObject ? modalObject->GetComponent<ModalView>() : nullptr;
    // Everything after this, including the loading routine, uses mainView_ mostly without testing
    // it, so both views must be found before that routine is started.
    if (!mainView_ || !modalView_) throw std::runtime_error("the scene has no MainView or ModalView");
    mainView_->Init();
    modalView_->Init();

    StartRoutine(InitializeResourcesAndViews(stopwatch_));

    keyboardHandler_ = kit->KeyboardVisibilityChanged.Subscribe(
        [this](bool visible, const viewkit::KeyboardArea& area) { KeyboardVisibilityChanged(visible, area); });

    metricsHandler_.AddHandler(std::make_unique<AppLifecycleBridge>(mainView_, hub_.get()));
}

// Runs the rest of the start-up across frames: publish the catalogues, build the query, set the
// call gate, create the page, then wait for the content and after it the creator items. The page
// is already alive during these waits, so its calls and OnUIInitialized can arrive between any two
// steps.
engine::Routine UserInterface::InitializeResourcesAndViews(std::chrono::steady_clock::time_point stopwatch) {
    if (splashScreen_) splashScreen_->SetTitle("Preparing Quorvane magic...");
    co_await engine::Frames(REST_FRAMES);

    if (IMainActivity* activity = IMainActivity::Current()) activity->DisplayView();

    auto& object = GetObject();
    if (CreateContentDatabase.create) contentManager_ = CreateContentDatabase.create(object, cachedPaths_);
    if (!contentManager_) engine::Log::Error("UserInterface: no content catalogue is installed");
    if (CreateCreatorDatabase.create) characterItemManager_ = CreateCreatorDatabase.create(object, cachedPaths_);
    if (!characterItemManager_) engine::Log::Error("UserInterface: no creator item catalogue is installed");
    ContentServiceProvider::ProvideContentService(contentManager_);
    CharacterCreatorService::ProvideCreatorItemService(characterItemManager_);

    IContentManager<CCItem>* creator = characterItemManager_;
    IContentManager<ContentBase>* content = contentManager_;
    if (content) {
        // The creator catalogue is connected to the content catalogue before the content starts
        // loading below, so it is already listening when loading begins.
        if (creator && CreateCreatorDatabase.listen) CreateCreatorDatabase.listen(*creator, *content);
        hub_->RecievedBecameActive().Subscribe([content] { content->ApplicationBecameActive(); });
        hub_->RecievedResignedActive().Subscribe([content] { content->ApplicationResignedActive(); });
        hub_->RecievedTerminated().Subscribe([content] { content->ApplicationTerminated(); });
    }
    if (creator) {
        hub_->RecievedBecameActive().Subscribe([creator] { creator->ApplicationBecameActive(); });
        hub_->RecievedResignedActive().Subscribe([creator] { creator->ApplicationResignedActive(); });
    }

    // The content catalogue starts loading in the frame it is published, as before: whoever waits
    // for it must not find it ready and empty.
    if (splashScreen_) splashScreen_->SetTitle("Initializing Manuscript Editor...");
    if (content && CreateContentDatabase.initialize) {
        CreateContentDatabase.initialize(
            *content, *activeSetting_, [this](float p) { if (splashScreen_) splashScreen_->GetProgresspercent_Content(p); });
    }

    if (CreateAnimationManager) CreateAnimationManager(object);
    if (thirdPartyController && AddThirdPartyController.setInterceptURL) {
        AddThirdPartyController.setInterceptURL(*thirdPartyController, mainView_->GetBaseURL());
    }

    if (buildSettings_) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopwatch);
        // Built once and kept: RestartMainView reuses the string, so a restarted page sees the
        // loadTimeMS of the first start. An elapsed 1.85 s appears as "loadTimeMS=1850".
        queryParameters = BuildQueryString(CollectQueryFacts(*activeSetting_, elapsed.count()));
    }

    // The page is served while the catalogues load: its calls that need them wait until both
    // have loaded (the host's own calls need neither), so none is answered from missing data.
    cataloguesLoaded_ = false;
    if (viewkit::ViewKit* kit = viewkit::ViewKit::Instance()) {
        // True means the call has to wait. While loading, "openUrl" gives false and runs at once,
        // whereas a name outside the host list gives true. The gate must be in place before
        // CreateMainView, or early calls of the page would get past it.
        kit->SetCallGate([this](const std::string& name) { return !cataloguesLoaded_ && !IsHostPageCall(name); }, CATALOGUE_WAIT);
    }

    while (!uiCacheCleared) co_await engine::NextFrame{};
    uiFileProcessor_->StartProcessing();
    co_await engine::NextFrame{};

    CreateMainView();
    mainView_->SetFocus(true);

    // The handlers hold the MainView, which survives a restart, and not the view object that
    // DestroyView removes. They are therefore subscribed once here and RestartMainView need not
    // repeat them.
    MainView* view = mainView_;
    hub_->RecievedEnteredBackground().Subscribe([view] { view->TriggerEvent("applicationEnteredBackground"); });
    hub_->RecievedEnteredForeground().Subscribe([view] { view->TriggerEvent("applicationEnteredForeground"); });
    hub_->RecievedBackButton().Subscribe([view] { view->TriggerEvent("BackButtonPressed"); });
    hub_->RecievedOnConfigChanged().Subscribe([view](const std::string& name, int, int) {
        view->TriggerEvent(name == "wrongWinSize" ? "LockUI" : "UnlockUI");
    });
    hub_->OpenDeepLink().Subscribe([view](const std::string& link) { view->TriggerEvent("OpenDeepLink", link); });

    StartRoutine(CheckUIAlive(UI_ALIVE_INTERVAL));

    hub_->RecievedMemoryWarning().Subscribe([] {
        if (auto* kit = viewkit::ViewKit::Instance()) kit->ClearCache();
    });

    BindControllers();

    // The service is asked anew in each frame, not a saved pointer, so the wait also ends when the
    // catalogue is withdrawn, and is skipped when none was published.
    while (ContentServiceProvider::ContentDatabase() && ContentServiceProvider::ContentDatabase()->IsLoadingContent()) {
        co_await engine::NextFrame{};
    }

    if (splashScreen_) splashScreen_->SetTitle("Initializing Character Creator...");
    // Starts only after the content wait is over, so the two catalogues load one after the other.
    if (creator && CreateCreatorDatabase.initialize) {
        CreateCreatorDatabase.initialize(
            *creator, [this](float p) { if (splashScreen_) splashScreen_->GetProgresspercent_CCItem(p); });
    }
    while (CharacterCreatorService::ContentDatabase() && CharacterCreatorService::ContentDatabase()->IsLoadingContent()) {
        co_await engine::NextFrame{};
    }
    if (StartUpDataReady) {
        // Bounded by the wall clock: frames may run far faster than the work they wait for.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(STARTUP_DATA_WAIT);
        while (!StartUpDataReady() && std::chrono::steady_clock::now() < until) co_await engine::NextFrame{};
    }
    if (splashScreen_) splashScreen_->SetTitle("Starting UI...");
    // Opens the call gate. It stands after all the waits, because from here on no page call is
    // held back for the catalogues.
    cataloguesLoaded_ = true;
    resourcesAndViewsDone_ = true;
}

void UserInterface::CreateMainView() {
    mainView_->CreateView(queryParameters);
    if (UIViewObject* wrapper = mainView_->GetUIViewWrapper()) {
        // The subscription belongs to the wrapper just created and goes with it, so each restart
        // has to subscribe again; that is why this sits beside CreateView. The view is looked up
        // when the event arrives, because it is made later than the wrapper.
        wrapper->AddOnViewCreated([this, wrapper] {
            if (viewkit::View* v = wrapper->View()) MainViewAddressReady.Raise(v->Url());
        });
    }
}

// Called after each CreateMainView, at start-up and on a restart, so that the controllers are set
// up against the new view. Controllers that were not installed are null in the array and are
// skipped.
void UserInterface::BindControllers() {
    mainView_->SetOnReadyForBindingsHandler(
        [this](std::int64_t frameId, const std::string& path, bool isMainFrame) { OnReadyForBindings(frameId, path, isMainFrame); });
    InterfaceControllerBase* controllers[] = {previewControllerBase, productsControllerBase, thirdPartyController,
                                              shareController,   manuscriptControllerBase, characterCreatorController,
                                              authController,    adController,             fileDialogController};
    for (InterfaceControllerBase* controller : controllers) {
        if (controller) controller->SetupViews(mainView_, modalView_);
    }
}

void UserInterface::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    ++readyCount_;
    // The number comes from the counter that the interface controllers expose, and it is taken
    // before the host's calls are bound. The frame arguments are not looked at, so any ready frame
    // counts.
    lastReadyOrder_ = InterfaceControllerBase::NextReadyOrder();
    BindHostPageCalls();
}

// ---- the page's life -----------------------------------------------------------------------

void UserInterface::OnUIInitialized() {
    // A second start of the page is a reload (the page kit reloads itself on a lost connection):
    // what the old page had open is closed, as after a restart, instead of blocking the new one.
    if (isUIInitialized && !isRestartingUI && hub_) {
        engine::Log::Info("UserInterface: the page started again; closing what the previous page had open");
        // Not reached on the first start, when isUIInitialized is still false, nor after
        // RestartMainView, which clears that flag and raises UIRestarted itself. The event is thus
        // raised once per restart, and before UIInitialized.
        hub_->UIRestarted();
    }
    if (hub_) hub_->UIInitialized();
    if (activeSetting_ && activeSetting_->IsNotificationsEnabled(CurrentPlatform())) EnableNotifications();
    isUIInitialized = true;
    isRestartingUI = false;
    engine::Log::Info("UI initialized!");
    if (!mainView_) return;
    // The page gets one OpenDeepLink event at each start, with null when there is no link. The
    // stored link is not cleared here, so a page that starts again receives it again.
    if (deepLink) {
        mainView_->TriggerEvent("OpenDeepLink", *deepLink);
    } else {
        mainView_->TriggerEvent("OpenDeepLink", nullptr);
    }
}

void UserInterface::EnableNotifications() {
    // Called from WireUp and again at each start of the page; the flag lets only the first call
    // through.
    if (notificationsEnabled) return;
    notificationsEnabled = true;
    // The platform's notification set-up: nothing to configure on Android or on the desktop.
    engine::Log::Info("UserInterface: notifications enabled");
}

void UserInterface::RestartUI() { StartRoutine(RestartMainView()); }

engine::Routine UserInterface::CheckUIAlive(double interval) {
    for (;;) {
        co_await engine::Seconds(interval);
        if (mainView_ && isUIInitialized && !isRestartingUI && mainView_->GetUIViewWrapper() &&
            !mainView_->GetUIViewWrapper()->IsAlive()) {
            engine::Log::Warning("UserInterface: the page stopped answering, restarting the view");
            // The restart is stepped to its end inside this loop, so no further check can fall in
            // the middle of it. Afterwards isUIInitialized stays false until the new page reports
            // its start, so a page that is slow to load is not taken for a dead one.
            engine::Routine restart = RestartMainView();
            while (restart.Step()) co_await engine::NextFrame{};
        }
    }
}

engine::Routine UserInterface::RestartMainView() {
    // Both flags change before the view is destroyed, so that CheckUIAlive does not take the
    // missing view for a dead page and start a second restart. isRestartingUI stays set when this
    // routine ends; OnUIInitialized clears it once the new page is running.
    isUIInitialized = false;
    isRestartingUI = true;
    if (mainView_) mainView_->DestroyView();
    co_await engine::NextFrame{};

    if (hub_) hub_->UIRestarted();
    if (auto* kit = viewkit::ViewKit::Instance()) kit->ClearCache();
    if (!mainView_) co_return;
    CreateMainView();
    BindControllers();
}

// ---- handlers ------------------------------------------------------------------------------

void UserInterface::AudioSessionChanged(const std::string& mode) {
    engine::Log::Info("UserInterface: audio session " + mode);
    if (ResetAudio) ResetAudio(mode);
}

void UserInterface::DeviceNotificationTokenChanged(const std::string& token) {
    // The token addresses this device: it goes to the page, not into the log.
    engine::Log::Info("UserInterface: device notification token changed");
    if (mainView_) mainView_->TriggerEvent("OnDeviceTokenChanged", token);
}

void UserInterface::KeyboardVisibilityChanged(bool visible, const viewkit::KeyboardArea& area) {
    engine::Log::Info("KeyboardVisibilityChanged...");
    if (mainView_) mainView_->ToggleTouchKeyboard(visible, area);
    if (modalView_) modalView_->ToggleTouchKeyboard(visible, area);
}

} // namespace qv
