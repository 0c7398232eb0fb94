#include "manuscript/controller/ManuscriptController.h"

#include "manuscript/controller/PreviewController.h"

#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"

#include "content/ContentManager.h"
#include "content/PlotContent.h"
#include "engine/Assets.h"
#include "engine/Camera.h"
#include "engine/TextWidget.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/platform/CrashHelp.h"
#include "host/files/FilePaths.h"
#include "host/files/GoogleDriveFileWrapper.h"
#include "host/startup/MainView.h"
#include "host/startup/ManuscriptService.h"
#include "host/helpers/MemHelp.h"
#include "host/startup/MicrophoneService.h"
#include "host/startup/IMicrophoneDevice.h"
#include "host/files/NormalFileWrapper.h"
#include "host/startup/UserInterface.h"
#include "render/CaptureRenderer.h"
#include "render/FileContainer.h"
#include "render/HardcodedSubtitleDrawer.h"
#include "render/IFileHandler.h"
#include "render/OverlaySubtitleDrawer.h"
#include "render/PreviewRenderer.h"
#include "render/Watermark.h"
#include "staging/TextPlateService.h"
#include "viewkit/LogText.h"
#include "viewkit/PageMessage.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace qv {

namespace {

constexpr const char* CLASS_NAME = "ManuscriptController";

// What the page is told when a packet fails without saying why.
std::string RefusalText(UpdatePacketType type, std::int32_t index) {
    const std::string at = " (entry " + std::to_string(index + 1) + ")";
    switch (type) {
    case UpdatePacketType::Update: return "Nothing was changed" + at + ".";
    case UpdatePacketType::Add: return "The entry could not be added" + at + ".";
    case UpdatePacketType::Remove: return "The entry could not be removed" + at + ".";
    case UpdatePacketType::Move: return "The entry could not be moved" + at + ".";
    case UpdatePacketType::Select: return "The entry could not be selected" + at + ".";
    case UpdatePacketType::Camera: return "The camera could not be changed" + at + ".";
    case UpdatePacketType::Export: return "The manuscript could not be exported.";
    case UpdatePacketType::Import: return "The package could not be imported.";
    }
    return "The change could not be made.";
}

bool CarriesMessage(const engine::Json& value) {
    if (!value.is_object()) return false;
    auto message = value.find("message");
    return message != value.end() && message->is_string() && !message->get<std::string>().empty();
}

// A packet's completion settles the call's promise with the packet's message; a refusal that
// names no reason gets one, since the page shows the program's message.
PacketCompletion SettleWithMessage(JSPromise promise, UpdatePacketType type, std::int32_t index) {
    return [promise, type, index](bool success, const engine::Json& message, Manuscript*) mutable {
        if (promise.IsResolved()) return;
        if (success) {
            promise.Resolve(message);
        } else if (CarriesMessage(message)) {
            promise.Reject(message);
        } else {
            engine::Json refusal = message.is_object() ? message : engine::Json::object();
            const engine::Json text = ManuscriptBaseState::DisplayError(RefusalText(type, index));
            for (auto it = text.begin(); it != text.end(); ++it) refusal[it.key()] = it.value();
            promise.Reject(refusal);
        }
    };
}

constexpr const char* DuringPlaybackText = "Not possible while the manuscript plays: stop it first.";

// A preview's completion settles the call's promise with an empty object.
std::function<void(bool)> SettleEmpty(JSPromise promise) {
    return [promise](bool success) mutable {
        if (promise.IsResolved()) return;
        if (success) {
            promise.Resolve(engine::Json::object());
        } else {
            promise.Reject(engine::Json::object());
        }
    };
}

ManuscriptController::MicPermissionRequest& MicRequestHook() {
    static ManuscriptController::MicPermissionRequest request;
    return request;
}

// Texts from the page are outside data: what nests or counts beyond reason is refused while
// parsing, before anything copies it.
engine::Json ParsePageJson(const std::string& call, const std::string& text) {
    viewkit::PageMessage::Limits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    limits.maxDepth = 128;
    limits.maxValues = 4 * 1024 * 1024;
    std::string error;
    std::optional<engine::Json> parsed = viewkit::PageMessage::Parse(text, error, limits);
    if (!parsed) throw std::invalid_argument(call + ": the argument is not usable JSON: " + error);
    return std::move(*parsed);
}

engine::Json ParseObject(const std::string& call, const std::string& text) {
    engine::Json value = ParsePageJson(call, text);
    if (!value.is_object()) throw std::invalid_argument(call + ": the argument is not a JSON object");
    return value;
}

engine::Json ParseArray(const std::string& call, const std::string& text) {
    engine::Json value = ParsePageJson(call, text);
    if (!value.is_array()) throw std::invalid_argument(call + ": the argument is not a JSON array");
    return value;
}

// Local time as "yyyy-MM-ddTHH:mm:ss".
std::string SortableNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

float FloatMember(const engine::Json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_number() ? it->get<float>() : 0.0f;
}

engine::Json NeutralVoiceEffect() {
    return {{"pitch", 0.0f}, {"bass", 0.0f}, {"treble", 0.0f}, {"overdrive", 0.0f}, {"gain", 0.0f}, {"echo", nullptr}};
}

engine::Json ErrorMessage(const std::string& message) { return {{"error", true}, {"message", message}}; }

// The library reads feature values as 64-bit integers and lists no document whose values are
// not: such a document would be written and never seen again.
std::optional<std::string> FeatureConfigFault(const engine::Json& config) {
    for (auto it = config.begin(); it != config.end(); ++it) {
        const engine::Json& value = it.value();
        if (value.is_null() || value.is_number_integer()) continue;
        if (value.is_number_float()) {
            const double d = value.get<double>();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) continue;
        }
        return "The feature \"" + viewkit::LogText(it.key(), 40) + "\" needs a whole number, not " + viewkit::LogText(value.dump(), 40) + ".";
    }
    return std::nullopt;
}

bool ValidAspect(std::int32_t value) { return value >= 0 && value <= static_cast<std::int32_t>(AspectRatio::w1h1); }

} // namespace

struct ManuscriptController::MicState {
    std::mutex lock;
    bool granted = false;
};

struct ManuscriptController::MicRequest {
    bool finished = false;
};

void ManuscriptController::SetMicPermissionRequest(MicPermissionRequest request) { MicRequestHook() = std::move(request); }

ManuscriptController::ManuscriptController() : mic(std::make_shared<MicState>()) {}

ManuscriptController::~ManuscriptController() = default;

ManuscriptManager* ManuscriptController::GetManuscriptManager() const { return manuscriptManager.Get(); }
ManuscriptBaseState* ManuscriptController::CurrentState() const { return machine ? machine->CurrentState() : nullptr; }
ISubtitleDrawer* ManuscriptController::HardcodedSubtitles() const { return hardcodedSubtitles.Get(); }
ISubtitleDrawer* ManuscriptController::OverlaySubtitles() const { return overlaySubtitles.Get(); }
Watermark* ManuscriptController::GetWatermark() const { return watermark.Get(); }

bool ManuscriptController::MicAccessGranted() const {
    std::lock_guard guard(mic->lock);
    return mic->granted;
}

// ---- start-up -----------------------------------------------------------------------------

void ManuscriptController::Start() {
    ManuscriptManager* manager = GetObject().AddComponent<ManuscriptManager>();
    manuscriptManager = manager;
    ManuscriptService::ProvideManuscriptService(manager);
    // The catalogue's template manuscripts are copied into the library when it is listed.
    manager->SetTemplateSource([] {
        std::vector<ContentBase*> templates;
        if (auto* catalogue = dynamic_cast<ContentManager*>(ContentServiceProvider::ContentDatabase())) {
            for (PlotContent* plot : catalogue->GetContentOfType<PlotContent>()) templates.push_back(plot);
        }
        return templates;
    });

    FindDrawersAndWatermark();

    if (IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService()) {
        subscribedHub = hub;
        engine::Ref<ManuscriptController> self(this);
        uiRestartedSubscription = hub->RecievedUIRestarted().Subscribe([self] {
            if (ManuscriptController* controller = self.Get()) {
                controller->ChangeManuscriptState(ManuscriptAction::Close, std::nullopt, engine::Json::object(), engine::Json::array());
            }
        });
    } else {
        engine::Log::Error("ManuscriptController: no application event hub; a restarted page will not close the manuscript");
    }
}

void ManuscriptController::FindDrawersAndWatermark() {
    engine::Scene& scene = GetScene();
    preview = previewController;
    if (engine::Object* container = scene.Find(Watermark::OBJECT_NAME)) watermark = container->GetComponent<Watermark>();
    if (Watermark* mark = watermark.Get()) {
        mark->SetRenderer(PreviewRendering());
    } else {
        engine::Log::Error(std::string("ManuscriptController: the scene has no ") + Watermark::OBJECT_NAME);
    }

    // The drawers live on their own objects. On the host's object they are made when the scene
    // lacks them, the burned-in one under the stage camera it follows.
    const bool onHost = GetObject().GetComponent<UserInterface>() != nullptr;
    engine::Object* hard = scene.Find(HARDCODED_SUBTITLES);
    if (!hard && onHost) {
        hard = scene.CreateObject(HARDCODED_SUBTITLES);
        if (engine::Object* camera = scene.Find(PREVIEW_CAMERA)) hard->GetTransform().SetParent(&camera->GetTransform(), false);
    }
    if (hard) {
        HardcodedSubtitleDrawer* drawer = hard->GetComponent<HardcodedSubtitleDrawer>();
        if (!drawer) drawer = hard->AddComponent<HardcodedSubtitleDrawer>();
        hardcodedSubtitles = drawer;
    }
    engine::Object* overlay = scene.Find(OVERLAY_SUBTITLES);
    if (!overlay && onHost) {
        overlay = scene.CreateObject(OVERLAY_SUBTITLES);
        OverlaySubtitleDrawer::BuildWidgets(*overlay);
    }
    if (overlay) {
        OverlaySubtitleDrawer* drawer = overlay->GetComponent<OverlaySubtitleDrawer>();
        if (!drawer) drawer = overlay->AddComponent<OverlaySubtitleDrawer>();
        overlaySubtitles = drawer;
    }
    if (onHost) SubscribeToPreview();
}

void ManuscriptController::SubscribeToPreview() {
    PreviewController* controller = preview.Get();
    if (!controller) {
        engine::Log::Error("ManuscriptController: no preview controller; subtitles, watermark and text plates will not follow the preview");
        return;
    }
    engine::Ref<PreviewController> previewRef(controller);
    engine::Ref<ManuscriptController> recordingOwner(this);
    controller->SetRecordingCheck([recordingOwner] {
        const ManuscriptController* owner = recordingOwner.Get();
        return owner && owner->IsRecording();
    });
    if (OverlaySubtitleDrawer* drawer = overlaySubtitles.Get()) {
        drawer->Initialize([previewRef]() {
            const PreviewController* owner = previewRef.Get();
            return owner ? owner->GetPreviewRectangle() : engine::Rect();
        });
    }
    // In this order: the subtitles, the watermark, the text plates.
    engine::Ref<OverlaySubtitleDrawer> overlayRef = overlaySubtitles;
    resizeSubscriptions.push_back(controller->OnResizeHandler([overlayRef](std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        if (OverlaySubtitleDrawer* drawer = overlayRef.Get()) {
            drawer->OnResizePreview(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));
        }
    }));
    previewDrawnSubscription = controller->PreviewDrawnHandler([overlayRef] {
        if (OverlaySubtitleDrawer* drawer = overlayRef.Get()) drawer->DrawOverScreen();
    });
    engine::Ref<ManuscriptController> self(this);
    resizeSubscriptions.push_back(controller->OnResizeHandler([self](std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
        if (ManuscriptController* owner = self.Get()) owner->RefreshWatermark();
    }));
    resizeSubscriptions.push_back(controller->OnResizeHandler([](std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        if (TextPlateService* plates = TextPlateService::Instance()) plates->OnPreviewResize(x, y, width, height);
    }));
}

PreviewRenderer* ManuscriptController::PreviewRendering() {
    if (PreviewController* controller = preview.Get()) {
        if (PreviewRenderer* renderer = controller->PreviewRenderingComponent()) return renderer;
    }
    if (engine::Object* camera = GetScene().Find(PREVIEW_CAMERA)) {
        if (auto* renderer = camera->GetComponent<PreviewRenderer>()) return renderer;
    }
    return PreviewRenderer::Instance();
}

void ManuscriptController::OnDestroy() {
    if (PreviewController* controller = preview.Get()) {
        for (const viewkit::HandlerId id : resizeSubscriptions) controller->RemoveResizeHandler(id);
        if (previewDrawnSubscription) controller->RemovePreviewDrawnHandler(*previewDrawnSubscription);
    }
    previewDrawnSubscription.reset();
    resizeSubscriptions.clear();
    if (subscribedHub && ApplicationEventServiceProvider::ApplicationEventService() == subscribedHub) {
        subscribedHub->RecievedUIRestarted().Unsubscribe(uiRestartedSubscription);
    }
    subscribedHub = nullptr;
    if (ManuscriptService::GetManuscriptService() == manuscriptManager.Get()) ManuscriptService::ProvideManuscriptService(nullptr);
    machine.reset();
}

void ManuscriptController::OnApplicationPause(bool paused) {
    if (machine) machine->OnPause(paused);
}

void ManuscriptController::OnApplicationQuit() {
    if (machine) machine->OnQuit();
}

void ManuscriptController::SetupViews(MainView* main, ModalView* modal) {
    InterfaceControllerBase::SetupViews(main, modal);
    if (ManuscriptManager* manager = manuscriptManager.Get()) manager->ConnectChangeHandlers();
}

// ---- the state machine --------------------------------------------------------------------

ChangeManuscriptStateFn ManuscriptController::StateCallback() {
    engine::Ref<ManuscriptController> self(this);
    return [self](ManuscriptAction action, StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) {
        if (ManuscriptController* controller = self.Get()) {
            controller->ChangeManuscriptState(action, std::move(promise), jsonData, arguments);
        } else {
            ManuscriptBaseState::Reject(promise, {{"error", "invalid_transition"}, {"action", ManuscriptActionName(action)}});
        }
    };
}

void ManuscriptController::ChangeManuscriptState(ManuscriptAction action, StatePromise promise, const engine::Json& jsonData,
                                                 const engine::Json& arguments) {
    if (!machine) {
        engine::Log::Error("Manuscript in invalid state!");
        ManuscriptBaseState::Reject(promise, {{"error", "invalid_transition"}, {"action", ManuscriptActionName(action)}});
        return;
    }
    machine->ChangeManuscriptState(action, std::move(promise), jsonData, arguments);
}

void ManuscriptController::CreateManuscriptStateMachine(StatePromise promise, const engine::Json& jsonData) {
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        ManuscriptBaseState::Reject(promise, ErrorMessage("The manuscript library is not running."));
        return;
    }
    // The previous session reached its terminal state; its states are dropped with it.
    machine = std::make_unique<ManuscriptStateMachine>();
    machine->Build(this, manager, StateCallback(), std::move(promise), jsonData);
}

engine::Routine ManuscriptController::OpenManuscriptRoutine(JSPromise promise, std::string id) {
    const double giveUp = engine::Time::RealtimeSinceStartup() + OpenWaitSeconds;
    const auto waiting = [giveUp] { return engine::Time::RealtimeSinceStartup() < giveUp; };
    const auto fail = [&promise](const std::string& message) {
        engine::Log::Error("ManuscriptController: " + message);
        if (!promise.IsResolved()) promise.Reject(ErrorMessage(message));
    };
    // The page may delete the manuscript while this waits: a session for it would wait for its
    // files forever. An id that never was goes on to the Open state, which answers it.
    const bool existed = manuscriptManager && manuscriptManager->GetManuscript(id);
    const auto deleted = [this, existed, &id] { return existed && (!manuscriptManager || !manuscriptManager->GetManuscript(id)); };
    constexpr const char* DeletedMessage = "The manuscript was deleted before it could be opened.";

    while (manuscriptManager && manuscriptManager->GetActiveManuscript() && manuscriptManager->GetActiveManuscript()->IsUpdating) {
        if (!waiting()) co_return fail("The open manuscript is still being changed.");
        co_await engine::NextFrame{};
    }
    while (CurrentState()) {
        if (deleted()) co_return fail(DeletedMessage);
        if (!waiting()) co_return fail("The open manuscript was not closed.");
        co_await engine::NextFrame{};
    }
    IContentManager<ContentBase>* content = ContentServiceProvider::ContentDatabase();
    if (content) content->CheckForLeakedContent();
    while (content && !content->DatabaseReady()) {
        if (deleted()) co_return fail(DeletedMessage);
        if (!waiting()) co_return fail("The content catalogue is not ready.");
        co_await engine::NextFrame{};
        content = ContentServiceProvider::ContentDatabase();
    }
    // The page may have opened another one meanwhile, which waited in the same queue.
    while (CurrentState()) {
        if (deleted()) co_return fail(DeletedMessage);
        if (!waiting()) co_return fail("The open manuscript was not closed.");
        co_await engine::NextFrame{};
    }
    if (deleted()) co_return fail(DeletedMessage);
    CreateManuscriptStateMachine(promise, {{"id", id}});
}

// ---- helpers ------------------------------------------------------------------------------

JSPromise ManuscriptController::NewPromise() const {
    if (!mainView || !mainView->GetUIViewWrapper()) throw std::logic_error("ManuscriptController: no page view");
    return JSPromise(mainView->GetUIViewWrapper());
}

std::string ManuscriptController::QueueEdit(JSPromise promise, UpdatePacketType type, std::shared_ptr<engine::Json> token,
                                            std::int32_t index, std::optional<PacketArgs> args) {
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        promise.Reject(ErrorMessage("The manuscript library is not running."));
        return promise.ToJsonString();
    }
    auto packet = std::make_shared<UpdatePacket>(std::move(token), index, false, type, std::move(args), SettleWithMessage(promise, type, index));
    manager->AddManuscriptAction(packet);
    return promise.ToJsonString();
}

// ---- binding ------------------------------------------------------------------------------

void ManuscriptController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView || !mainView->GetView()) return;
    BindPageCalls();
}

void ManuscriptController::BindPageCalls() {
    MainView& view = *mainView;
    // A text argument that may be missing or null.
    const auto optionalText = [](const engine::Json& args, std::size_t at) -> std::optional<std::string> {
        if (!args.is_array() || args.size() <= at || !args[at].is_string()) return std::nullopt;
        return args[at].get<std::string>();
    };
    const auto text = [](const engine::Json& args, std::size_t at, const char* call) -> std::string {
        if (!args.is_array() || args.size() <= at || !args[at].is_string()) {
            throw viewkit::CallError(std::string(call) + ": argument " + std::to_string(at + 1) + " must be a text");
        }
        return args[at].get<std::string>();
    };

    view.BindRawFunc("ValidateManuscript", [this, optionalText](const engine::Json& args) { return PrepareManuscript(optionalText(args, 0)); });
    view.BindRawFunc("AddManuscript", [this, optionalText](const engine::Json& args) { return AddManuscript(optionalText(args, 0)); });
    view.BindRawFunc("AddManuscriptFromTemplate", [this, optionalText, text](const engine::Json& args) {
        const std::optional<std::string> name = optionalText(args, 0);
        if (!name || name->empty()) return std::string();
        return AddManuscriptFromTemplate(name, text(args, 1, "AddManuscriptFromTemplate"), text(args, 2, "AddManuscriptFromTemplate"));
    });
    view.BindFunc("RemoveManuscript", [this](const std::string& id) { return RemoveManuscript(id); });
    view.BindFunc("RenameManuscript", [this](const std::string& id, const std::string& name) { return RenameManuscript(id, name); });
    view.BindFunc("DuplicateManuscript", [this](const std::string& id) { return DuplicateManuscript(id); });
    view.BindFunc("OpenManuscript", [this](const std::string& id) { return OpenManuscript(id); });
    view.BindFunc("CloseManuscript", [this]() { return CloseManuscript(); });
    view.BindFunc("GetManuscripts", [this](std::int32_t mode) { return GetManuscripts(mode); });
    view.BindFunc("GetManuscriptLength", [this]() { return GetManuscriptLength(); });
    view.BindFunc("EnableSubtitles", [this](std::int32_t mode) { return EnableSubtitles(mode); });
    view.BindFunc("DisableSubtitles", [this]() { return DisableSubtitles(); });
    view.BindFunc("UpdateCurrentManuscriptSelection", [this](std::int32_t index) { return UpdateCurrentManuscriptSelection(index); });
    view.BindFunc("PlayCurrentManuscript", [this]() { return PlayManuscript(); });
    view.BindAction("StopCurrentManuscript", [this]() { StopManuscript(); });
    view.BindFunc("UpdateInstruction", [this](const std::string& json, std::int32_t index, bool force) {
        return UpdateInstruction(json, index, force);
    });
    view.BindFunc("AddInstruction", [this](const std::string& json, std::int32_t index) { return AddInstruction(json, index); });
    view.BindFunc("RemoveInstruction", [this](std::int32_t index, const std::string& guid) { return RemoveInstruction(index, guid); });
    view.BindFunc("MoveInstruction", [this](std::int32_t from, std::int32_t to) { return MoveInstruction(from, to); });
    view.BindFunc("PermissionToUseMic", [this]() { return PermissionToUseMic(); });
    view.BindFunc("RecordVoice", [this](std::int32_t index) { return StartRecordingVoice(index); });
    view.BindFunc("StopRecordingVoice", [this]() { return StopRecordingVoice(); });
    view.BindFunc("ImportAudio", [this](std::int32_t index) { return ImportAudio(index); });
    view.BindFunc("StartRecording", [this]() { return StartRecording(); });
    view.BindFunc("CancelRecording", [this]() { return CancelRecording(); });
    view.BindFunc("SaveRecording", [this](const std::string& json) { return SaveRecording(json); });
    view.BindFunc("ExportGIF", [this](std::int32_t index) { return ExportGIF(index); });
    view.BindFunc("UpdateCamera", [this](const std::string& json, std::int32_t index) { return UpdateCameraInstruction(json, index); });
    view.BindFunc("ExportManuscript", [this](const std::string& id) { return ExportManuscript(id); });
    view.BindFunc("ImportManuscript", [this]() { return ImportManuscript(); });
    view.BindFunc("ExportPDF", [this](const std::string& id) { return ExportManuscriptPDF(id); });
    view.BindFunc("SetAspectRatio", [this](std::int32_t aspect) { return SetAspectRatio(aspect); });
    view.BindFunc("SetUserTexture", [this](std::int32_t index) { return SetUserTexture(index); });
    view.BindAction("SetWaterMark", [this](const std::string& json) { SetWaterMark(json); });
    view.BindFunc("PreviewSound", [this](const std::string& type, const std::string& id) { return PreviewSound(type, id); });
    view.BindFunc("PreviewTTSVoice", [this](const std::string& id, const std::string& line, const std::string& effects, float volume) {
        return PreviewTTSVoice(id, line, effects, volume);
    });
    view.BindFunc("StopPreview", [this]() { return StopPreviewSound(); });
    view.BindFunc("UpdateFeatureConfig", [this](const std::string& type, std::int32_t number) { return UpdateFeatureConfig(type, number); });
}

// ---- state-machine calls ------------------------------------------------------------------

std::string ManuscriptController::OpenManuscript(const std::string& id) {
    JSPromise promise = NewPromise();
    StartRoutine(OpenManuscriptRoutine(promise, id));
    return promise.ToJsonString();
}

namespace {
std::string Fire(ManuscriptController& controller, JSPromise promise, ManuscriptAction action,
                 const engine::Json& jsonData = engine::Json::object(), const engine::Json& arguments = engine::Json::array()) {
    controller.ChangeManuscriptState(action, promise, jsonData, arguments);
    return promise.ToJsonString();
}
} // namespace

std::string ManuscriptController::CloseManuscript() { return Fire(*this, NewPromise(), ManuscriptAction::Close); }
std::string ManuscriptController::PlayManuscript() { return Fire(*this, NewPromise(), ManuscriptAction::Play); }

void ManuscriptController::StopManuscript() {
    ChangeManuscriptState(ManuscriptAction::Stop, std::nullopt, engine::Json::object(), engine::Json::array());
}

std::string ManuscriptController::StartRecordingVoice(std::int32_t index) {
    return Fire(*this, NewPromise(), ManuscriptAction::VoiceRecording, engine::Json::object(),
                engine::Json::array({index, MicAccessGranted(), false, true}));
}

std::string ManuscriptController::StopRecordingVoice() { return Fire(*this, NewPromise(), ManuscriptAction::Edit); }

std::string ManuscriptController::SetUserTexture(std::int32_t index) {
    return Fire(*this, NewPromise(), ManuscriptAction::SelectUserTexture, engine::Json::object(),
                engine::Json::array({index, MicAccessGranted(), false, true}));
}

std::string ManuscriptController::ImportAudio(std::int32_t index) {
    return Fire(*this, NewPromise(), ManuscriptAction::ImportAudio, engine::Json::object(), engine::Json::array({index}));
}

std::string ManuscriptController::StartRecording() { return Fire(*this, NewPromise(), ManuscriptAction::BeginExport); }
std::string ManuscriptController::CancelRecording() { return Fire(*this, NewPromise(), ManuscriptAction::CancelRecording); }

std::string ManuscriptController::SaveRecording(const std::string& jsonString) {
    JSPromise promise = NewPromise();
    const engine::Json json = ParseObject("SaveRecording", jsonString);
    return Fire(*this, promise, ManuscriptAction::SaveRecording, json);
}

std::string ManuscriptController::ExportGIF(std::int32_t) { return Fire(*this, NewPromise(), ManuscriptAction::ExportGIF); }

// ---- edit and package calls ---------------------------------------------------------------

std::string ManuscriptController::UpdateInstruction(const std::string& instructionJson, std::int32_t index, bool forceUpdate) {
    engine::Log::Info("Update Instruction!");
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    auto token = std::make_shared<engine::Json>(ParseObject("UpdateInstruction", instructionJson));
    std::string answer = QueueEdit(promise, UpdatePacketType::Update, token, index, PacketArgs{{"forceUpdate", forceUpdate}});
    if (manuscriptManager) OnManuscriptEdit.Raise(manuscriptManager->GetActiveManuscript(), *token);
    return answer;
}

std::string ManuscriptController::AddInstruction(const std::string& instructionJson, std::int32_t index) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    auto token = std::make_shared<engine::Json>(ParseObject("AddInstruction", instructionJson));
    std::string answer = QueueEdit(promise, UpdatePacketType::Add, token, index, std::nullopt);
    if (manuscriptManager) OnManuscriptEdit.Raise(manuscriptManager->GetActiveManuscript(), *token);
    return answer;
}

std::string ManuscriptController::RemoveInstruction(std::int32_t index, const std::string&) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    return QueueEdit(promise, UpdatePacketType::Remove, nullptr, index, std::nullopt);
}

std::string ManuscriptController::MoveInstruction(std::int32_t indexFrom, std::int32_t indexTo) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    return QueueEdit(promise, UpdatePacketType::Move, nullptr, indexTo,
                     PacketArgs{{"indexFrom", static_cast<int>(indexFrom)}, {"indexTo", static_cast<int>(indexTo)}});
}

std::string ManuscriptController::UpdateCurrentManuscriptSelection(std::int32_t selectedIndex) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    // The manuscript would select its last entry instead; the page asked for one it does not have.
    if (manuscriptManager && manuscriptManager->GetActiveManuscript() &&
        (selectedIndex < 0 || selectedIndex >= std::max(manuscriptManager->GetInstructionsCount(), 1))) {
        promise.Reject(ErrorMessage("No instruction at index " + std::to_string(selectedIndex) + "."));
        return promise.ToJsonString();
    }
    return QueueEdit(promise, UpdatePacketType::Select, nullptr, selectedIndex, std::nullopt);
}

std::string ManuscriptController::UpdateCameraInstruction(const std::string& instructionJson, std::int32_t index) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    auto token = std::make_shared<engine::Json>(ParseObject("UpdateCamera", instructionJson));
    return QueueEdit(promise, UpdatePacketType::Camera, token, index, std::nullopt);
}

namespace {
// The package calls may run without an open manuscript; the library decides where they go.
std::string Transfer(ManuscriptManager* manager, JSPromise promise, UpdatePacketType type, PacketArgs args) {
    if (!manager) {
        promise.Reject(ErrorMessage("The manuscript library is not running."));
        return promise.ToJsonString();
    }
    if (!manager->HasPackageService()) {
        promise.Reject(ManuscriptBaseState::DisplayError(type == UpdatePacketType::Export ? "Exporting manuscripts is not available."
                                                                                           : "Importing manuscripts is not available."));
        return promise.ToJsonString();
    }
    args["manager"] = static_cast<IManuscriptTransfer*>(manager);
    auto packet = std::make_shared<UpdatePacket>(nullptr, 0, true, type, std::move(args), SettleWithMessage(promise, type, 0));
    manager->AddManuscriptAction(packet);
    return promise.ToJsonString();
}
} // namespace

std::string ManuscriptController::ExportManuscript(const std::string& id) {
    return Transfer(manuscriptManager.Get(), NewPromise(), UpdatePacketType::Export, PacketArgs{{"id", id}});
}

std::string ManuscriptController::ImportManuscript() {
    return Transfer(manuscriptManager.Get(), NewPromise(), UpdatePacketType::Import, PacketArgs{});
}

// ---- library calls ------------------------------------------------------------------------

IFileWrapper* ManuscriptController::StoreFor(FileSaveMode saveMode) {
    // Stores are kept for the whole run: the library and its manuscripts hold on to the one they
    // were listed from.
    if (saveMode == FileSaveMode::GoogleDrive && GoogleDriveFileWrapper::Initialized()) {
        if (!driveStore) driveStore = std::make_shared<GoogleDriveFileWrapper>();
        return driveStore.get();
    }
    if (!localStore) localStore = std::make_unique<NormalFileWrapper>(FilePaths::LocalPlotsDataPath());
    return localStore.get();
}

std::string ManuscriptController::GetManuscripts(std::int32_t saveMode) {
    JSPromise promise = NewPromise();
    if (saveMode != static_cast<std::int32_t>(FileSaveMode::Normal) && saveMode != static_cast<std::int32_t>(FileSaveMode::GoogleDrive)) {
        promise.Reject(ErrorMessage("Unknown file save mode " + std::to_string(saveMode) + "."));
        return promise.ToJsonString();
    }
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        promise.Reject(ErrorMessage("The manuscript library is not running."));
        return promise.ToJsonString();
    }
    mode = static_cast<FileSaveMode>(saveMode);
    manager->ListManuscripts(StoreFor(mode), hardcodedSubtitles.Get(), overlaySubtitles.Get(),
                             [promise](const engine::Json& headers) mutable {
                                 if (!promise.IsResolved()) promise.Resolve({{"manuscripts", headers}});
                             });
    return promise.ToJsonString();
}

std::string ManuscriptController::PrepareManuscript(const std::optional<std::string>& id) {
    if (!id || id->empty()) return "";
    JSPromise promise = NewPromise();
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        promise.Reject({{"status", "failure"}, {"missingContent", engine::Json::array()}});
        return promise.ToJsonString();
    }
    engine::Ref<ManuscriptController> self(this);
    manager->PrepareManuscript(*id, [self, promise](bool isValid, Manuscript* manuscript, const engine::Json& missing) mutable {
        if (ManuscriptController* controller = self.Get()) {
            controller->OnValidated(promise, isValid, manuscript, missing);
        } else if (!promise.IsResolved()) {
            promise.Reject({{"status", "failure"}, {"missingContent", engine::Json::array()}});
        }
    });
    return promise.ToJsonString();
}

void ManuscriptController::OnValidated(JSPromise promise, bool isValid, Manuscript* manuscript, const engine::Json& missingContent) {
    if (promise.IsResolved()) return;
    engine::Json missing = missingContent.is_array() ? missingContent : engine::Json::array();
    bool voicesInstalled = false;
    if (auto* content = dynamic_cast<ContentManager*>(ContentServiceProvider::ContentDatabase())) {
        voicesInstalled = content->IsDefaultVoicesInstalled(missing);
    } else {
        engine::Log::Error("ManuscriptController: no content catalogue to look for the default voices");
    }
    const bool valid = isValid && manuscript && voicesInstalled && missing.empty();
    engine::Json answer = {{"status", valid ? "success" : "failure"}, {"missingContent", missing}};
    if (manuscript) {
        answer["aspectRatio"] = static_cast<int>(manuscript->AspectRatio);
        answer["instructions"] = manuscript->SerializeInstructions();
        answer["featureConfig"] = manuscript->GetFeatureConfig().value_or(engine::Json::object());
    }
    if (valid) {
        promise.Resolve(answer);
    } else {
        promise.Reject(answer);
    }
}

std::string ManuscriptController::AddManuscript(const std::optional<std::string>& name) {
    if (!name || name->empty()) return "";
    return AddManuscriptFromTemplate(name, "{}", "[]");
}

std::string ManuscriptController::AddManuscriptFromTemplate(const std::optional<std::string>& name, const std::string& featureConfigJson,
                                                            const std::string& instructionArrayJson) {
    if (!name || name->empty()) return "";
    JSPromise promise = NewPromise();
    const engine::Json featureConfig = ParseObject("AddManuscriptFromTemplate", featureConfigJson);
    const engine::Json instructions = ParseArray("AddManuscriptFromTemplate", instructionArrayJson);
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    if (const std::optional<std::string> fault = FeatureConfigFault(featureConfig)) {
        promise.Reject(ManuscriptBaseState::DisplayError(*fault));
        return promise.ToJsonString();
    }
    if (name->find_first_not_of(" \t\r\n") == std::string::npos) {
        promise.Reject(ManuscriptBaseState::DisplayError("A manuscript needs a name."));
        return promise.ToJsonString();
    }
    const std::string now = SortableNow();
    engine::Json document = engine::Json::object();
    document["id"] = engine::Guid::NewGuid().ToString('D');
    document["name"] = *name;
    document["dateCreated"] = now;
    document["dateUpdated"] = now;
    document["thumbnail"] = "";
    document["lengthSeconds"] = "0";
    document["featureConfig"] = featureConfig;
    document["contents"] = {{"selectedIndex", 0}, {"instructions", instructions}};
    engine::Log::Info("Creating new manuscript");
    if (std::optional<engine::Json> created = manager->CreateManuscriptFromJson(document.dump())) {
        promise.Resolve(*created);
    } else {
        promise.Reject(engine::Json::object());
    }
    return promise.ToJsonString();
}

std::string ManuscriptController::RenameManuscript(const std::string& id, const std::string& name) {
    try {
        ManuscriptManager* manager = manuscriptManager.Get();
        Manuscript* manuscript = manager ? manager->GetManuscript(id) : nullptr;
        if (!manuscript) throw std::invalid_argument("no manuscript with the id " + viewkit::LogText(id, 80));
        const std::string before = manuscript->Name;
        try {
            manuscript->Rename(name);
        } catch (const std::exception& e) {
            // Nothing was written: the library keeps showing the name that is on disk, and the page is told.
            manuscript->Name = before;
            if (manuscript->JsonToken) (*manuscript->JsonToken)["name"] = before;
            CrashHelp::Report(CLASS_NAME, e.what(), e);
            throw viewkit::CallError(e.what());
        }
    } catch (const viewkit::CallError&) {
        throw;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
    }
    return "{}";
}

std::string ManuscriptController::RemoveManuscript(const std::string& id) {
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) return "{}";
    const Manuscript* manuscript = manager->GetManuscript(id);
    if (manuscript && manager->IsInSession(*manuscript)) {
        // The editor must not go on over deleted files: the session is closed, then the files go.
        engine::Log::Info("Closing the open manuscript " + viewkit::LogText(id, 80) + " before it is deleted");
        if (machine && CurrentState() && CurrentState()->GetState() != ManuscriptState::CloseState) {
            ChangeManuscriptState(ManuscriptAction::Close, std::nullopt, engine::Json::object(), engine::Json::array());
        }
        StartRoutine(RemoveAfterClose(id));
        return "{}";
    }
    manager->RemoveManuscript(id);
    return "{}";
}

engine::Routine ManuscriptController::RemoveAfterClose(std::string id) {
    const double giveUp = engine::Time::RealtimeSinceStartup() + OpenWaitSeconds;
    for (;;) {
        ManuscriptManager* manager = manuscriptManager.Get();
        const Manuscript* manuscript = manager ? manager->GetManuscript(id) : nullptr;
        if (!manuscript) co_return;
        if (!CurrentState() && !manager->IsInSession(*manuscript)) {
            manager->RemoveManuscript(id);
            co_return;
        }
        if (engine::Time::RealtimeSinceStartup() >= giveUp) {
            engine::Log::Error("ManuscriptController: the open manuscript " + viewkit::LogText(id, 80) +
                               " did not close; it is not deleted");
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

std::string ManuscriptController::DuplicateManuscript(const std::string& id) {
    JSPromise promise = NewPromise();
    if (ManuscriptManager* manager = manuscriptManager.Get()) {
        manager->DuplicateManuscript(id, promise);
    } else {
        promise.Reject(engine::Json::object());
    }
    return promise.ToJsonString();
}

std::string ManuscriptController::ExportManuscriptPDF(const std::string& id) {
    JSPromise promise = NewPromise();
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        promise.Reject(engine::Json::object());
    } else if (!manager->HasPackageService()) {
        promise.Reject(ManuscriptBaseState::DisplayError("Printing manuscripts is not available."));
    } else {
        manager->ExportManuscriptPDF(id, promise);
    }
    return promise.ToJsonString();
}

// ---- editor settings and previews ---------------------------------------------------------

std::int32_t ManuscriptController::GetManuscriptLength() const {
    ManuscriptManager* manager = manuscriptManager.Get();
    return manager ? manager->GetPlayLength() : -1;
}

std::string ManuscriptController::EnableSubtitles(std::int32_t subtitleMode) {
    JSPromise promise = NewPromise();
    ISubtitleDrawer* overlay = overlaySubtitles.Get();
    ISubtitleDrawer* hard = hardcodedSubtitles.Get();
    if (hard) hard->ToggleDrawer(false);
    if (overlay) overlay->ToggleDrawer(false);
    ManuscriptManager* manager = manuscriptManager.Get();
    Manuscript* active = manager ? manager->GetActiveManuscript() : nullptr;
    if (manager && (subtitleMode == 0 || subtitleMode == 2)) {
        if (overlay) {
            overlay->SetEncoding(subtitleMode == 0 ? SubtitleEncoding::SRT : SubtitleEncoding::WEBVTT);
            if (active) overlay->SetAspectRatio(active->AspectRatio);
        }
        manager->SetSubtitleDrawer(overlay);
    } else if (manager && subtitleMode == 1) {
        manager->SetSubtitleDrawer(hard);
    }
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

std::string ManuscriptController::DisableSubtitles() {
    JSPromise promise = NewPromise();
    if (ISubtitleDrawer* hard = hardcodedSubtitles.Get()) hard->ToggleDrawer(false);
    if (ISubtitleDrawer* overlay = overlaySubtitles.Get()) overlay->ToggleDrawer(false);
    if (ManuscriptManager* manager = manuscriptManager.Get()) manager->SetSubtitleDrawer(nullptr);
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

bool ManuscriptController::IsRecording() const {
    const ManuscriptBaseState* state = CurrentState();
    if (!state) return false;
    const ManuscriptState current = state->GetState();
    return current == ManuscriptState::ExportState || current == ManuscriptState::RecordingState ||
           current == ManuscriptState::ExportGIFState;
}

std::string ManuscriptController::SetAspectRatio(std::int32_t aspectEnum) {
    JSPromise promise = NewPromise();
    // The film being recorded keeps the frame it started with.
    if (IsRecording() || (preview.Get() && preview.Get()->IsRecording())) {
        promise.Reject(ManuscriptBaseState::DisplayError(PreviewController::BusyRecordingText));
        return promise.ToJsonString();
    }
    if (!ValidAspect(aspectEnum)) {
        promise.Reject(ErrorMessage("Unknown aspect ratio " + std::to_string(aspectEnum) + "."));
        return promise.ToJsonString();
    }
    StartRoutine(SetAspectRatioAsync(promise, static_cast<AspectRatio>(aspectEnum)));
    return promise.ToJsonString();
}

engine::Routine ManuscriptController::SetAspectRatioAsync(JSPromise promise, qv::AspectRatio aspect) {
    if (ManuscriptManager* manager = manuscriptManager.Get()) {
        engine::Routine change = manager->SetAspectRatio(aspect);
        while (change.Advance()) co_await engine::NextFrame{};
    }
    if (ISubtitleDrawer* overlay = overlaySubtitles.Get()) overlay->SetAspectRatio(aspect);
    if (ISubtitleDrawer* hard = hardcodedSubtitles.Get()) hard->SetAspectRatio(aspect);
    if (!promise.IsResolved()) promise.Resolve(engine::Json::object());
}

void ManuscriptController::SetWaterMark(const std::string& json) {
    Watermark* mark = watermark.Get();
    if (!mark) return;
    if (json.empty()) {
        mark->SetActive(false);
        return;
    }
    const engine::Json settings = ParseObject("SetWaterMark", json);
    mark->SetActive(true);
    mark->UpdateWaterMarkSettings(FloatMember(settings, "x"), FloatMember(settings, "y"), FloatMember(settings, "size"));
}

void ManuscriptController::RefreshWatermark() {
    if (Watermark* mark = watermark.Get()) mark->RefreshWatermarkSettings();
}

std::string ManuscriptController::UpdateFeatureConfig(const std::string& type, std::int32_t number) {
    JSPromise promise = NewPromise();
    ManuscriptManager* manager = manuscriptManager.Get();
    Manuscript* active = manager ? manager->GetActiveManuscript() : nullptr;
    if (!active) {
        promise.Reject(ErrorMessage("No manuscript is open."));
        return promise.ToJsonString();
    }
    engine::Json config = active->GetFeatureConfig().value_or(engine::Json::object());
    if (!config.is_object()) config = engine::Json::object();
    config[type] = number;
    active->SetFeatureConfig(config);
    promise.Resolve(config);
    return promise.ToJsonString();
}

std::string ManuscriptController::PermissionToUseMic() {
    JSPromise promise = NewPromise();
    auto request = std::make_shared<MicRequest>();
    std::shared_ptr<MicState> state = mic;
    const auto answer = [state, request](bool granted) {
        std::lock_guard guard(state->lock);
        if (request->finished) return;
        state->granted = granted;
        request->finished = true;
    };
    StartRoutine(WaitForMicAccess(promise, request));
    if (MicRequestHook()) {
        MicRequestHook()(answer);
    } else {
        IMicrophoneDevice* device = MicrophoneService::Device();
        answer(device && device->IsMicrophoneAvailible());
    }
    return promise.ToJsonString();
}

engine::Routine ManuscriptController::WaitForMicAccess(JSPromise promise, std::shared_ptr<MicRequest> request) {
    const engine::Json status = {{"error", true}, {"displayError", false}, {"message", "No microphone found!"}};
    const double giveUp = engine::Time::RealtimeSinceStartup() + MicPermissionTimeoutSeconds;
    std::shared_ptr<MicState> state = mic;
    while (true) {
        {
            std::lock_guard guard(state->lock);
            if (request->finished) break;
            if (engine::Time::RealtimeSinceStartup() >= giveUp) {
                // An answer after this is not taken: the page has been told already.
                request->finished = true;
                engine::Log::Warning("ManuscriptController: no answer to the microphone permission request");
                break;
            }
        }
        co_await engine::NextFrame{};
    }
    if (promise.IsResolved()) co_return;
    if (MicAccessGranted()) {
        promise.Resolve(engine::Json::object());
    } else {
        promise.Reject(status);
    }
}

std::string ManuscriptController::PreviewSound(const std::string& type, const std::string& id) {
    JSPromise promise = NewPromise();
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager || !manager->GetActiveManuscript()) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    manager->PreviewSound(type, id, SettleEmpty(promise));
    return promise.ToJsonString();
}

std::string ManuscriptController::PreviewTTSVoice(const std::string& id, const std::string& text, const std::string& effects,
                                                  float volume) {
    JSPromise promise = NewPromise();
    engine::Json effect = NeutralVoiceEffect();
    if (!effects.empty()) {
        for (const engine::Json& element : ParseArray("PreviewTTSVoice", effects)) {
            if (!element.is_object()) continue;
            auto name = element.find("id");
            if (name == element.end() || !name->is_string()) continue;
            const std::string key = name->get<std::string>();
            if (key == "pitch" || key == "bass" || key == "treble") effect[key] = FloatMember(element, "value");
        }
    }
    if (volume < 0.0f) volume = 1.0f;
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager || !manager->GetActiveManuscript()) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    manager->PreviewTTSVoice(id, text, effect.dump(), volume, SettleEmpty(promise));
    return promise.ToJsonString();
}

std::string ManuscriptController::StopPreviewSound() {
    JSPromise promise = NewPromise();
    if (ManuscriptManager* manager = manuscriptManager.Get()) manager->StopPreviewSound();
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

// ---- what the states need -----------------------------------------------------------------

void ManuscriptController::RaisePageEvent(const std::string& name, const engine::Json& arguments) {
    viewkit::View* view = mainView ? mainView->GetView() : nullptr;
    if (!view) return;
    std::vector<viewkit::View::EventArg> args;
    if (arguments.is_array()) {
        for (const engine::Json& value : arguments) {
            if (value.is_string()) {
                args.emplace_back(value.get<std::string>());
            } else if (value.is_number_integer()) {
                args.emplace_back(value.get<std::int64_t>());
            } else if (value.is_null()) {
                args.emplace_back(nullptr);
            } else {
                args.emplace_back(value.dump());
            }
        }
    }
    view->TriggerEvent(name, args);
}

void ManuscriptController::RaiseAudioSessionChanged(const std::string& sessionMode) {
    if (IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService()) hub->AudioSessionChanged(sessionMode);
}

engine::Routine ManuscriptController::UnloadUnusedAssets() {
    engine::Assets::UnloadUnusedAssets();
    co_await engine::NextFrame{};
}

void ManuscriptController::CollectMemory() { MemHelp::CollectAndUnloadResources(); }

void ManuscriptController::ClearPreviewTexture() {
    if (PreviewRenderer* renderer = PreviewRendering()) renderer->ClearRenderTexture();
}

void ManuscriptController::TogglePreview(bool on) {
    if (PreviewController* controller = preview.Get()) {
        controller->TogglePreviewRenderer(on);
    } else if (PreviewRenderer* renderer = PreviewRendering()) {
        renderer->TogglePreview(on);
    }
}

void ManuscriptController::SetPreviewActive(bool active) {
    previewActive = active;
    if (PreviewController* controller = preview.Get()) controller->TogglePreviewDisplay(active);
}

bool ManuscriptController::IsPreviewActive() const {
    if (const PreviewController* controller = preview.Get()) return controller->IsPreviewActive();
    return previewActive;
}

void ManuscriptController::ResetPostProcessing(Manuscript& manuscript) {
    if (PreviewRenderer* renderer = PreviewRendering()) {
        renderer->ResetPostprocessingFade();
        renderer->ResetPostProcessingMaterial();
    }
    for (const auto& filter : manuscript.FilterActions) {
        if (filter) filter->Reset();
    }
}

void ManuscriptController::CaptureThumbnail(qv::AspectRatio aspect, int width, int height, ThumbnailCallback onDone) {
    // The preview controller set the capture renderer up; without one there is nothing sized to
    // capture with.
    PreviewController* controller = preview.Get();
    CaptureRenderer* capture = controller ? controller->CaptureRenderingComponent() : CaptureRenderer::Instance();
    if (!capture) {
        engine::Log::Error("ManuscriptController: no capture renderer for the thumbnail");
        if (onDone) onDone(std::nullopt);
        return;
    }
    capture->CaptureThumbnail(aspect, width, height, [onDone](std::shared_ptr<FileContainer> file) {
        if (!onDone) return;
        if (file && !file->GetFilePath().empty()) {
            onDone(file->GetFilePath());
        } else {
            onDone(std::nullopt);
        }
    });
}

bool ManuscriptController::HasFileDialog() const { return IFileHandler::Current() != nullptr; }

void ManuscriptController::OpenFileDialog(const std::string& title, const std::vector<std::string>& filters, DialogCallback onDone) {
    IFileHandler* handler = IFileHandler::Current();
    if (!handler) {
        if (onDone) onDone("", "No file dialog on this platform.");
        return;
    }
    handler->OpenFile(title, IFileHandler::DesktopFolder(), filters, std::move(onDone));
}

} // namespace qv
