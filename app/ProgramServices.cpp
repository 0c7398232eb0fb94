#include "app/ProgramServices.h"

#include "app/ProgramFolders.h"

#include "app/CharacterThumbnailCapture.h"
#include "app/PackageCharacterImport.h"
#include "app/ContentAnimationMetaDataLookup.h"
#include "app/ExtraFacialClips.h"

#include "animation/actors/ActorAnimations.h"
#include "avatar/textures/DovinaBodyMaskShader.h"
#include "avatar/textures/DovinaDisposableAssetDecoder.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatar/loaders/DovinaPlatformKit.h"
#include "avatar/files/DovinaPreloadAsset.h"
#include "avatar/textures/DovinaTextureMixerShader.h"
#include "avatarclient/requests/DovinaAssetPump.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/web/DovinaService.h"
#include "animation/actors/BuiltinActorDecorator.h"
#include "characters/baking/BakeShader.h"
#include "characters/baked/BakedCharacterObject.h"
#include "characters/baking/FixOldCharacterHeadMesh.h"
#include "characters/items/CatalogueSkeletonSource.h"
#include "characters/dovina/DovinaActor.h"
#include "characters/dovina/DovinaPlatform.h"
#include "characters/items/CharacterItemManager.h"
#include "characters/library/CharacterObjectManager.h"
#include "characters/library/LibraryFiles.h"
#include "creator/CharacterCreatorController.h"
#include "host/startup/CharacterCreatorService.h"
#include "content/DovinaCCInstance.h"
#include "animation/actors/FacialAnimationDatabase.h"
#include "content/ActorContent.h"
#include "content/ContentManager.h"
#include "content/LoadFacialAnimationData.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/ManuscriptService.h"
#include "host/screen/NativeScreenUtils.h"
#include "host/screen/PageScreenSize.h"
#include "host/startup/ShaderService.h"
#include "host/startup/UserInterface.h"
#include "manuscript/IAnimationMetaDataLookup.h"
#include "manuscript/IPreviewRenderer.h"
#include "manuscript/ITimelineActionFactory.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/IExternalCharacterLibrary.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ReplaceBlitShader.h"
#include "manuscript/controller/ManuscriptController.h"
#include "manuscript/controller/PreviewController.h"
#include "platform/store/ProductsController.h"
#include "manuscript/IManuscriptPackage.h"
#include "render/InOutTransitionController.h"
#include "render/LinuxRecorder.h"
#include "render/ManuscriptExtensions.h"
#include "render/ManuscriptMedia.h"
#include "render/PostProcessingController.h"
#include "render/RecordingStates.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "render/PreviewRenderer.h"
#include "render/RenderCaptureStorage.h"
#include "render/ShaderLibrary.h"
#include "render/IFileHandler.h"
#include "platform/desktop/FileDialogController.h"
#include "platform/files/StandaloneFileHandler.h"
#include "platform/desktop/DesktopNativeTTSWrapper.h"
#include "platform/android/AndroidAudioManagement.h"
#include "platform/android/AndroidRemoteConfig.h"
#include "platform/android/MainActivityBridge.h"
#include "speech/LoadNativeTTSCommand.h"
#include "platform/share/ShareController.h"
#include "platform/ads/AdController.h"
#include "platform/ads/NoAdIdWrapper.h"
#include "platform/ads/NoAdNetwork.h"
#include "platform/signin/AuthController.h"
#include "platform/signin/DesktopAuthWrapper.h"
#include "platform/signin/ThirdPartyController.h"
#include "render/TimelinePreviewRenderer.h"
#include "speech/StreamedMicrophone.h"
#include "speech/VoiceContentHooks.h"
#include "staging/ActionInstruction.h"
#include "staging/AnimationManager.h"
#include "staging/DialogueInstruction.h"
#include "staging/EffectsInstruction.h"
#include "staging/IActorAnimations.h"
#include "staging/IPostProcessingVolumeSource.h"
#include "staging/MediaInstructionKinds.h"
#include "staging/SceneInstruction.h"
#include "staging/TextPlateService.h"
#include "staging/TimelineActionFactory.h"

#include "engine/AudioMixer.h"
#include "engine/Preferences.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileWrapper.h"
#include "host/startup/ContentServiceProvider.h"
#include "engine/Log.h"
#include "engine/Object.h"

#include <chrono>

namespace qv {

namespace {

// Until the creator lists the library itself, the saved characters of the local folder are listed
// once the content catalogue has loaded: they become actors for films and their thumbnails are
// served to the page.
engine::Routine ListSavedCharacters(engine::Ref<CharacterObjectManager> library, std::shared_ptr<bool> listed) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (;;) {
        IContentManager<ContentBase>* content = ContentServiceProvider::ContentDatabase();
        if (content && content->DatabaseReady()) break;
        if (std::chrono::steady_clock::now() > until) {
            engine::Log::Warning("quorvane: the content catalogue did not load; the saved characters are listed without it");
            break;
        }
        co_await engine::NextFrame{};
    }
    CharacterObjectManager* manager = library.Get();
    // A program ended during a rename or save leaves its staging file, or two files of one id;
    // cleared before the first listing reads the folder.
    if (manager && !manager->IsListingCharacters() && !manager->FileWrapper()) {
        LibraryFiles::RemoveLeftovers(FilePaths::LocalCharacterCreatorFilesPath());
    }
    if (!manager || manager->IsListingCharacters() || manager->FileWrapper()) {
        // A listing somebody else started counts once it has ended.
        while ((manager = library.Get()) && manager->IsListingCharacters() && std::chrono::steady_clock::now() < until) {
            co_await engine::NextFrame{};
        }
        *listed = true;
        co_return;
    }
    manager->ListCharacters(std::make_shared<NormalFileWrapper>(FilePaths::LocalCharacterCreatorFilesPath()),
                            ContentServiceProvider::ContentDatabase(), nullptr, [listed](const engine::Json& characters) {
                                engine::Log::Info("quorvane: " + std::to_string(characters.size()) + " saved characters listed");
                                *listed = true;
                            });
}

} // namespace

ProgramServices::ProgramServices(engine::Scene& scene)
    : scene_(scene),
      metaDataLookup_(std::make_unique<ContentAnimationMetaDataLookup>()),
      fileHandler_(std::make_unique<StandaloneFileHandler>()),
      manuscriptExtensions_(std::make_unique<ManuscriptExtensions>(fileHandler_.get())) {}

ProgramServices::~ProgramServices() { Uninstall(); }

void ProgramServices::Install() {
    // The shader packs come first: the host and the renderers read them from their start.
    shaderLibrary_ = std::make_unique<ShaderLibrary>();
    ShaderService::ProvideShaderLibraryService(shaderLibrary_.get());
    // The screen is the browser window of the main page.
    NativeScreenUtils::SetProvider(std::make_unique<PageScreenSize>());
    // Sound: the default device, or SDL's driver without sound, or the clock alone.
    // The device opens on the mixer's thread, which logs the driver it found.
    if (engine::AudioMixer::Start()) {
        engine::Log::Info("quorvane: audio mixer started at " + std::to_string(engine::AudioMixer::OutputSampleRate()) + " Hz");
    }
    // An audio-session change to playback restarts the mixer's output.
    UserInterface::ResetAudio = &AndroidAudioManagement::ResetAudio;
    // The program's preferences (the avatar platform's text cache among them) persist beside its data.
    engine::Preferences::SetFile(FilePaths::PersistentDataPath() + "/Preferences.json");
    // What a worn-item template empties and carries is read by avatar assembly.
    DovinaAssetRequest::SetPreloadFactory([](engine::Object& object) {
        auto preload = std::make_shared<DovinaPreloadAsset>(object);
        preload->Initialize();
        return std::shared_ptr<IDovinaPreloadAsset>(std::move(preload));
    });
    // Makeup sets and eyes are decoded by avatar assembly; an eye's lens copies the base model's "eye".
    DovinaDisposableAssetDecoder::Install([] { return DovinaDisposableAssetDecoder::FindEyeMaterial(DovinaInitializer::BaseModel()); });
    // The skin mixer's programs are in the library before the shaders are warmed up.
    DovinaTextureMixerShader::Register();
    DovinaBodyMaskShader::Register();
    // An avatar wearing neither dress nor top or bottom wears the initializer's default clothes.
    DovinaMetadata::SetDefaultClothes(&DovinaInitializer::DefaultClothTop, &DovinaInitializer::DefaultClothBottom);
    // The avatar kit's asset requests outlive the objects that ask for them: their loaders run on
    // an object of their own, one step per frame.
    engine::Object* pump = scene_.CreateObject("DovinaAssetPump");
    pump->AddComponent<DovinaAssetPump>();
    assetPump_ = pump;
    // The avatar platform's hosts are settings; while they are empty its requests fail saying so.
    DovinaService::LoadSettingsFromEnvironment();
    if (DovinaService::APIHost().empty() || DovinaService::AssetHost().empty()) {
        // Without its hosts the platform is not installed, and avatar characters say so.
        engine::Log::Info(std::string("quorvane: ") + DovinaService::kNotConfigured + " (QV_DOVINA_API_HOST, QV_DOVINA_ASSET_HOST)");
    } else {
        DovinaPlatform::Install(std::make_shared<DovinaPlatformKit>());
    }
    UserInterface::CreateAnimationManager = [](engine::Object& object) { object.AddComponent<AnimationManager>(); };
    UserInterface::CreateMicrophoneDevice = [] { return std::make_unique<StreamedMicrophone>(); };
    // The phone's activity: its receivers hand the native callbacks to the hub.
    static MainActivityBridge activity;
    IMainActivity::Provide(&activity);
    // Device voices: the desktop's speech service in this process (the phone's goes through its Java helper).
    LoadNativeTTSCommand::SetWrapperFactory([] { return std::make_shared<DesktopNativeTTSWrapper>(); });
    // Voice recording, audio import, pictures and previews of the open manuscript.
    ManuscriptManager::SetMediaServiceFactory([] { return std::make_unique<ManuscriptMedia>(); });
    // The slash commands typed into dialogue lines become the lines' filters and transitions.
    ManuscriptManager::SetSlashCommandHandlerFactory([] { return std::make_unique<ReplaceBlitShader>(); });
    UserInterface::AddPreviewController = [](engine::Object& object) {
        auto* controller = object.AddComponent<PreviewController>();
        return UserInterface::AddedController<PreviewController>{controller, controller};
    };
    UserInterface::AddManuscriptController = [](engine::Object& object) {
        auto* controller = object.AddComponent<ManuscriptController>();
        return UserInterface::AddedController<ManuscriptController>{controller, controller};
    };
    // A long film is recorded in segments by processes of this program.
    LinuxRecorder::SetWorkerProgram(ProgramFolders::ProgramFile().string());
    // Linux takes the desktop road: the desktop file handler, its dialogs on the page.
    IFileHandler::Provide(fileHandler_.get());
    UserInterface::AddShareController = [](engine::Object& object) -> InterfaceControllerBase* {
        return object.AddComponent<ShareController>();
    };
    UserInterface::AddCharacterCreatorController = [](engine::Object& object) -> InterfaceControllerBase* {
        return object.AddComponent<CharacterCreatorController>();
    };
    UserInterface::AddFileDialogController = [](engine::Object& object) -> InterfaceControllerBase* {
        return object.AddComponent<FileDialogController>();
    };
    // The content store: the download API starts once the event hub is there.
    UserInterface::InitializeStoreController = [] { ProductsController::InitializeStoreController(); };
    UserInterface::AddProductsController = [](engine::Object& object) {
        auto* controller = object.AddComponent<ProductsController>();
        return UserInterface::AddedController<ProductsController>{controller, controller};
    };
    // Sign-in: outside pages in the modal view; the desktop has no platform sign-in, no ad
    // network and no advertiser id, so those calls answer that there is none.
    UserInterface::AddThirdPartyController.add = [](engine::Object& object) -> InterfaceControllerBase* {
        return object.AddComponent<ThirdPartyController>();
    };
    UserInterface::AddThirdPartyController.setInterceptURL = [](InterfaceControllerBase& controller, const std::string& url) {
        if (auto* pages = dynamic_cast<ThirdPartyController*>(&controller)) pages->SetInterceptURL(url);
    };
    AuthController::CreateAuthWrapper = [] { return std::make_unique<DesktopAuthWrapper>(); };
    UserInterface::AddAuthController = [](engine::Object& object) -> InterfaceControllerBase* {
        return object.AddComponent<AuthController>();
    };
    AdController::CreateAdNetwork = [] { return std::make_unique<NoAdNetwork>(); };
    AdController::CreateAdIdWrapper = [] { return std::make_unique<NoAdIdWrapper>(); };
    UserInterface::AddAdController = [](engine::Object& object) -> InterfaceControllerBase* {
        return object.AddComponent<AdController>();
    };
    // The timeline makes its camera and filter actions with staging's factories; the filters and
    // transitions switch the named post-processing volumes, made before any scene asks for one.
    ITimelineActionFactory::Provide(&TimelineActionFactory::Shared());
    PostProcessingController::GetInstanceAtLoad();
    InOutTransitionController::ProvideToTimeline();
    // The timeline sets the stage camera's aspect, fades and background through the preview renderer.
    IPreviewRenderer::Provide(&TimelinePreviewRenderer::Shared());
    IAnimationMetaDataLookup::Provide(metaDataLookup_.get());
    // The library's package and printable-script exports and its package import.
    IManuscriptPackage::Provide(manuscriptExtensions_.get());
    // An imported package's characters go into the character library.
    packageCharacters_ = std::make_unique<PackageCharacterImport>();
    IExternalCharacterLibrary::Provide(packageCharacters_.get());
    // The catalogue loads voices and the facial animation data through the subsystems above it.
    ContentManager::InstallStartupHook();
    CharacterItemManager::InstallStartupHook();
    // The character library service; the creator controller takes it over when it starts.
    engine::Object* characterLibrary = scene_.CreateObject("CharacterLibrary");
    auto* characters = characterLibrary->AddComponent<CharacterObjectManager>();
    CharacterCreatorService::ProvideCreatorObjectService(characters);
    characterLibrary_ = characterLibrary;
    // The page's calls wait for the listing: the content list names the saved characters.
    auto listed = std::make_shared<bool>(false);
    UserInterface::StartUpDataReady = [listed] { return *listed; };
    characters->StartRoutine(ListSavedCharacters(engine::Ref<CharacterObjectManager>(characters), listed));
    // Leaving the creator photographs the character through the capture renderer.
    thumbnailCapture_ = std::make_unique<CharacterThumbnailCapture>();
    ICharacterThumbnailCapture::Provide(thumbnailCapture_.get());
    InstallVoiceContentHooks();
    LoadFacialAnimationData::SetInstantiator([](engine::Scene& s, const engine::AssetArchive& archive) {
        return FacialAnimationDatabase::Instantiate(s, archive);
    });
    // Scenes, lines and actions play their commands on the actors through the character animation.
    IActorAnimations::Provide(&ActorAnimations::Shared());
    IExtraFacialClips::Provide(&ExtraFacialClips::Shared());
    // The catalogue's built-in actors get their gaze and face players as they are instantiated.
    ActorContent::SetActorDecorator(&BuiltinActorDecorator::Decorate);
    // The bake variants of the part shaders, which characters in bake mode draw with.
    BakeShader::Register();
    ActorContent::SetHeadMeshRepair([](const CharacterReference& character, QCDFileFormat& file, IFileWrapper* store) {
        return FixOldCharacterHeadMesh().Execute(character, file, store);
    });
    // Baked characters stand on the creator's default skeleton items.
    BakedCharacterObject::SetSkeletonSource(std::make_shared<CatalogueSkeletonSource>());
    // Avatar characters through the platform's actor; without the platform their loads fail saying so.
    DovinaCCInstance::SetActorFactory(&DovinaActor::Create);
    InstructionKindRegistry& kinds = InstructionKindRegistry::Shared();
    SceneInstruction::Register(kinds);
    DialogueInstruction::RegisterKind(kinds);
    ActionInstruction::RegisterKind(kinds);
    MediaInstructionKinds::Register(kinds);
    EffectsInstruction::RegisterKind(kinds);
    EffectsInstruction::SetPostProcessingMaterialSource([]() -> std::shared_ptr<engine::Material> {
        PreviewRenderer* renderer = PreviewRenderer::Instance();
        return renderer ? renderer->SharedPostProcessingMaterial() : nullptr;
    });
}

void ProgramServices::InstallTextPlates(engine::Transform& stageCamera) {
    TextPlateService::ProvideTextPlateService(TextPlateService::CreateTextPlateObject(scene_, &stageCamera));
    textPlates_ = TextPlateService::Instance();
}

void ProgramServices::Configure(UserInterface& ui) {
    // Remote values through the Java bridge; without its class (on Linux) the defaults answer.
    ui.SetRemoteConfig(std::make_unique<AndroidRemoteConfig>());
    ui.resourceSources.captures = [] { return static_cast<ICaptureFileSource*>(CaptureRenderingService::GetCaptureStorage()); };
    ui.resourceSources.characters = [] {
        return dynamic_cast<ICharacterThumbnailLibrary*>(CharacterCreatorService::CreatorObjectService());
    };
    ui.resourceSources.manuscripts = [] {
        return static_cast<IManuscriptThumbnailLibrary*>(ManuscriptService::GetManuscriptService());
    };
    // Films and animated pictures are recorded over the host's preview controller, asked at each use.
    RecordingStates::Install([host = engine::Ref<UserInterface>(&ui)]() -> IRecordingPreview* {
        UserInterface* u = host.Get();
        return u ? u->previewController : nullptr;
    });
}

const std::vector<ProgramServices::Check>& ProgramServices::Checks() {
    static const std::vector<Check> checks = {
        {"shader library", [](const UserInterface&) { return ShaderService::ShaderLibraryService() != nullptr; }},
        {"animation manager", [](const UserInterface&) { return static_cast<bool>(UserInterface::CreateAnimationManager); }},
        {"microphone device", [](const UserInterface&) { return static_cast<bool>(UserInterface::CreateMicrophoneDevice); }},
        {"main activity", [](const UserInterface&) { return IMainActivity::Current() != nullptr; }},
        {"device speech wrapper", [](const UserInterface&) { return LoadNativeTTSCommand::HasWrapperFactory(); }},
        {"manuscript media service", [](const UserInterface&) { return ManuscriptManager::HasMediaServiceFactory(); }},
        {"dialogue slash-command handler", [](const UserInterface&) { return ManuscriptManager::HasSlashCommandHandlerFactory(); }},
        {"effect post-processing material", [](const UserInterface&) { return EffectsInstruction::HasPostProcessingMaterialSource(); }},
        {"preview controller", [](const UserInterface&) { return static_cast<bool>(UserInterface::AddPreviewController); }},
        {"manuscript controller", [](const UserInterface&) { return static_cast<bool>(UserInterface::AddManuscriptController); }},
        {"film segment worker", [](const UserInterface&) { return !LinuxRecorder::WorkerProgram().empty(); }},
        {"file handler", [](const UserInterface&) { return IFileHandler::Current() != nullptr; }},
        {"share controller", [](const UserInterface&) { return static_cast<bool>(UserInterface::AddShareController); }},
        {"character creator controller", [](const UserInterface&) { return static_cast<bool>(UserInterface::AddCharacterCreatorController); }},
        {"character thumbnail capture", [](const UserInterface&) { return ICharacterThumbnailCapture::Current() != nullptr; }},
        {"file dialog controller", [](const UserInterface&) { return static_cast<bool>(UserInterface::AddFileDialogController); }},
        {"store controller", [](const UserInterface&) { return UserInterface::InitializeStoreController && UserInterface::AddProductsController; }},
        {"sign-in page controller", [](const UserInterface&) {
             return UserInterface::AddThirdPartyController.add && UserInterface::AddThirdPartyController.setInterceptURL;
         }},
        {"sign-in controller", [](const UserInterface&) { return UserInterface::AddAuthController && AuthController::CreateAuthWrapper; }},
        {"ads controller", [](const UserInterface&) {
             return UserInterface::AddAdController && AdController::CreateAdNetwork && AdController::CreateAdIdWrapper;
         }},
        {"avatar preload information", [](const UserInterface&) { return DovinaAssetRequest::HasPreloadFactory(); }},
        {"avatar makeup and eye decoder", [](const UserInterface&) { return DovinaAssetRequest::HasDisposableAssetDecoder(); }},
        {"avatar asset routines", [](const UserInterface&) { return DovinaAssetPump::Installed(); }},
        {"avatar default clothes", [](const UserInterface&) { return DovinaMetadata::HasDefaultClothes(); }},
        {"timeline action factory", [](const UserInterface&) { return ITimelineActionFactory::Current() != nullptr; }},
        {"post-processing volume source", [](const UserInterface&) { return IPostProcessingVolumeSource::Current() != nullptr; }},
        {"preview renderer", [](const UserInterface&) { return IPreviewRenderer::Current() != nullptr; }},
        {"transition controller factory", [](const UserInterface&) { return static_cast<bool>(InstructionTrack::GetTransitionControllerFactory()); }},
        {"animation metadata lookup", [](const UserInterface&) { return IAnimationMetaDataLookup::Current() != nullptr; }},
        {"recording states", [](const UserInterface&) { return ManuscriptStateMachine::HasRecordingStateFactory(); }},
        {"manuscript package service", [](const UserInterface&) { return IManuscriptPackage::Current() != nullptr; }},
        {"package character import", [](const UserInterface&) { return IExternalCharacterLibrary::Current() != nullptr; }},
        {"content database", [](const UserInterface&) { return static_cast<bool>(UserInterface::CreateContentDatabase.create); }},
        {"creator item database", [](const UserInterface&) { return static_cast<bool>(UserInterface::CreateCreatorDatabase.create); }},
        {"character library service", [](const UserInterface&) { return CharacterCreatorService::CreatorObjectService() != nullptr; }},
        {"actor animations", [](const UserInterface&) { return IActorAnimations::Current() != nullptr; }},
        {"extra facial clips", [](const UserInterface&) { return IExtraFacialClips::Current() != nullptr; }},
        {"actor decorator", [](const UserInterface&) { return ActorContent::HasActorDecorator(); }},
        {"head-mesh repair", [](const UserInterface&) { return ActorContent::HasHeadMeshRepair(); }},
        {"baked character skeletons", [](const UserInterface&) { return BakedCharacterObject::HasSkeletonSource(); }},
        {"avatar actor factory", [](const UserInterface&) { return DovinaCCInstance::HasActorFactory(); }},
        {"text plate service", [](const UserInterface&) { return TextPlateService::Instance() != nullptr; }},
        {"audio mixer", [](const UserInterface&) { return engine::AudioMixer::IsRunning(); }},
        {"audio session handler", [](const UserInterface&) { return static_cast<bool>(UserInterface::ResetAudio); }},
        {"remote configuration", [](const UserInterface& ui) { return ui.RemoteConfig() != nullptr; }},
        {"capture thumbnail source", [](const UserInterface& ui) { return static_cast<bool>(ui.resourceSources.captures); }},
        {"manuscript thumbnail source", [](const UserInterface& ui) { return static_cast<bool>(ui.resourceSources.manuscripts); }},
        {"character thumbnail source", [](const UserInterface& ui) { return static_cast<bool>(ui.resourceSources.characters); }},
        {"creator icon source", [](const UserInterface& ui) { return static_cast<bool>(ui.resourceSources.creatorIcons); }},
    };
    return checks;
}

const std::vector<ProgramServices::Check>& ProgramServices::ChecksAfterStartUp() {
    static const std::vector<Check> checks = {
        // The preview controller makes and publishes it when it starts.
        {"capture storage", [](const UserInterface& ui) {
             return ui.previewController && CaptureRenderingService::GetCaptureStorage() &&
                    CaptureRenderingService::GetCaptureStorage() == ui.previewController->CaptureStorage();
         }},
        // Made when start-up initialises the store controller, after the event hub.
        {"download API", [](const UserInterface& ui) {
             return ui.productsController && ProductsController::downloadAPI != nullptr;
         }},
    };
    return checks;
}

std::vector<std::string> ProgramServices::Names(const std::vector<Check>& checks, const UserInterface& ui, bool installed) {
    std::vector<std::string> names;
    for (const Check& check : checks) {
        if (check.installed(ui) == installed) names.emplace_back(check.name);
    }
    return names;
}

std::vector<std::string> ProgramServices::Missing(const UserInterface& ui) const { return Names(Checks(), ui, false); }

std::vector<std::string> ProgramServices::Installed(const UserInterface& ui) const { return Names(Checks(), ui, true); }

std::vector<std::string> ProgramServices::MissingAfterStartUp(const UserInterface& ui) const {
    return Names(ChecksAfterStartUp(), ui, false);
}

std::vector<std::string> ProgramServices::InstalledAfterStartUp(const UserInterface& ui) const {
    return Names(ChecksAfterStartUp(), ui, true);
}

void ProgramServices::Uninstall() {
    if (shaderLibrary_ && ShaderService::ShaderLibraryService() == shaderLibrary_.get()) {
        ShaderService::ProvideShaderLibraryService(nullptr);
    }
    PostProcessingController::Unload();
    InstructionTrack::SetTransitionControllerFactory(nullptr);
    if (IPreviewRenderer::Current() == &TimelinePreviewRenderer::Shared()) IPreviewRenderer::Provide(nullptr);
    if (IAnimationMetaDataLookup::Current() == metaDataLookup_.get()) IAnimationMetaDataLookup::Provide(nullptr);
    if (IManuscriptPackage::Current() == manuscriptExtensions_.get()) IManuscriptPackage::Provide(nullptr);
    if (IExternalCharacterLibrary::Current() == packageCharacters_.get()) IExternalCharacterLibrary::Provide(nullptr);
    RecordingStates::Uninstall();
    if (ITimelineActionFactory::Current() == &TimelineActionFactory::Shared()) ITimelineActionFactory::Provide(nullptr);
    if (IActorAnimations::Current() == &ActorAnimations::Shared()) IActorAnimations::Provide(nullptr);
    if (IExtraFacialClips::Current() == &ExtraFacialClips::Shared()) IExtraFacialClips::Provide(nullptr);
    if (textPlates_ && TextPlateService::Instance() == textPlates_) TextPlateService::Withdraw();
    textPlates_ = nullptr;
    ActorContent::SetActorDecorator({});
    // The bake variants of the part shaders, which characters in bake mode draw with.
    BakeShader::Register();
    ActorContent::SetHeadMeshRepair({});
    BakedCharacterObject::SetSkeletonSource(nullptr);
    DovinaCCInstance::SetActorFactory({});
    DovinaPlatform::Install(nullptr);
    UserInterface::CreateAnimationManager = nullptr;
    UserInterface::CreateMicrophoneDevice = nullptr;
    UserInterface::StartUpDataReady = nullptr;
    LoadNativeTTSCommand::SetWrapperFactory(nullptr);
    IMainActivity::Provide(nullptr);
    UserInterface::AddPreviewController = nullptr;
    ManuscriptManager::SetMediaServiceFactory(nullptr);
    ManuscriptManager::SetSlashCommandHandlerFactory(nullptr);
    EffectsInstruction::SetPostProcessingMaterialSource(nullptr);
    UserInterface::AddManuscriptController = nullptr;
    LinuxRecorder::EndStandbys();
    LinuxRecorder::SetWorkerProgram("");
    UserInterface::AddShareController = nullptr;
    UserInterface::AddCharacterCreatorController = nullptr;
    UserInterface::AddFileDialogController = nullptr;
    if (IFileHandler::Current() == fileHandler_.get()) IFileHandler::Provide(nullptr);
    UserInterface::InitializeStoreController = nullptr;
    UserInterface::AddProductsController = nullptr;
    ProductsController::ShutdownStoreController();
    UserInterface::AddThirdPartyController = {};
    UserInterface::AddAuthController = nullptr;
    AuthController::CreateAuthWrapper = nullptr;
    UserInterface::AddAdController = nullptr;
    AdController::CreateAdNetwork = nullptr;
    AdController::CreateAdIdWrapper = nullptr;
    UserInterface::CreateContentDatabase = {};
    DovinaAssetRequest::SetPreloadFactory(nullptr);
    DovinaAssetRequest::SetDisposableAssetDecoder(nullptr);
    DovinaMetadata::SetDefaultClothes({}, {});
    // Requests still loading are dropped and their transfers stopped before the program ends.
    DovinaAssetRequest::ResetForNewRun();
    if (engine::Object* pump = assetPump_.Get()) scene_.DestroyImmediate(pump);
    assetPump_ = nullptr;
    DovinaInitializer::ResetForNewRun();
    CharacterItemManager::UninstallStartupHook();
    if (engine::Object* library = characterLibrary_.Get()) {
        if (CharacterCreatorService::CreatorObjectService() == library->GetComponent<CharacterObjectManager>()) {
            CharacterCreatorService::ProvideCreatorObjectService(nullptr);
        }
        scene_.DestroyImmediate(library);
    }
    characterLibrary_ = nullptr;
    if (ICharacterThumbnailCapture::Current() == thumbnailCapture_.get()) ICharacterThumbnailCapture::Provide(nullptr);
    UserInterface::ResetAudio = nullptr;
    engine::AudioMixer::Shutdown();
}

} // namespace qv
