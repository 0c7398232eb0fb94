/*
 * Ties the manuscript library, the preview, the subtitle drawers and the page together and runs
 * one session at a time. Start adds the library manager and makes subscriptions that OnDestroy
 * takes back; BindPageCalls connects the page's calls. An open request waits in
 * OpenManuscriptRoutine until the earlier session has ended, then CreateManuscriptStateMachine
 * builds the machine for the new one, and later actions reach it through ChangeManuscriptState.
 * Edits go through QueueEdit into the manager's queue instead. The start-up callbacks that need
 * this object hold an engine::Ref to it and test it before use.
 */
#include "manuscript/controller/ManuscriptController.h"

#include "manuscript/controller/ManuscriptControllerHelpers.h"
#include "manuscript/controller/PreviewController.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "content/ContentLoadWarnings.h"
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

#include <mutex>

namespace qv {
using namespace controller_helpers;

void ManuscriptController::SetMicPermissionRequest(MicPermissionRequest request) { MicRequestHook() = std::move(request); }

ManuscriptController::ManuscriptController() : mic(std::make_shared<MicState>()) {}

ManuscriptController::~ManuscriptController() = default;

ManuscriptManager* ManuscriptController::GetManuscriptManager() const { return manuscriptManager.Get(); }
// Null means that no session is running; OpenManuscriptRoutine polls this and takes null as the
// sign that the previous session has ended.
ManuscriptBaseState* ManuscriptController::CurrentState() const { return machine ? machine->CurrentState() : nullptr; }
ISubtitleDrawer* ManuscriptController::HardcodedSubtitles() const { return hardcodedSubtitles.Get(); }
ISubtitleDrawer* ManuscriptController::OverlaySubtitles() const { return overlaySubtitles.Get(); }
Watermark* ManuscriptController::GetWatermark() const { return watermark.Get(); }

// Reads the flag under its lock. The answer is a snapshot: it can change as soon as the lock is
// released.
bool ManuscriptController::MicAccessGranted() const {
    std::lock_guard guard(mic->lock);
    return mic->granted;
}

// ---- start-up -----------------------------------------------------------------------------

void ManuscriptController::Start() {
    // The manager is added to this same object and then provided as the service. OnDestroy
    // withdraws it only if no other manager has taken its place by then.
    ManuscriptManager* manager = GetObject().AddComponent<ManuscriptManager>();
    manuscriptManager = manager;
    ManuscriptService::ProvideManuscriptService(manager);
    // The catalogue's template manuscripts are copied into the library when it is listed.
    manager->SetTemplateSource([] {
        // The catalogue is looked up each time the templates are asked for, not once at start-up,
        // so one provided later is still found. Without a ContentManager the list is empty.
        std::vector<ContentBase*> templates;
        if (auto* catalogue = dynamic_cast<ContentManager*>(ContentServiceProvider::ContentDatabase())) {
            for (PlotContent* plot : catalogue->GetContentOfType<PlotContent>()) templates.push_back(plot);
        }
        return templates;
    });

    FindDrawersAndWatermark();

    // What the open manuscript could not load is said on the page ({message}).
    {
        // The listener is held outside this object, so it carries a reference it can test instead
        // of a plain pointer.
        engine::Ref<ManuscriptController> self(this);
        ContentLoadWarnings::SetListener([self](const std::string& message) {
            if (ManuscriptController* controller = self.Get()) controller->RaisePageEvent("ManuscriptLoadWarning", engine::Json::array({message}));
        });
    }

    if (IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService()) {
        subscribedHub = hub;
        engine::Ref<ManuscriptController> self(this);
        uiRestartedSubscription = hub->RecievedUIRestarted().Subscribe([self] {
            if (ManuscriptController* controller = self.Get()) {
                // No promise goes along, since no page call is waiting for this close.
                controller->ChangeManuscriptState(ManuscriptAction::Close, std::nullopt, engine::Json::object(), engine::Json::array());
            }
        });
    } else {
        engine::Log::Error("ManuscriptController: no application event hub; a restarted page will not close the manuscript");
    }
}

// Finds or makes the objects that draw over the preview, then subscribes them. A missing watermark
// is logged and left out. A missing subtitle object is created only when this controller shares
// its object with the UserInterface; a controller elsewhere leaves that drawer null.
void ManuscriptController::FindDrawersAndWatermark() {
    engine::Scene& scene = GetScene();
    // Has to come first: PreviewRendering, used for the watermark just below, and
    // SubscribeToPreview both start from this reference.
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
        // A drawer already on the object is used as it is, so running this again does not add a
        // second one.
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
    // Comes last because the subscriptions copy the overlay reference that was set just above;
    // made earlier, they would hold an empty one and draw nothing.
    if (onHost) SubscribeToPreview();
}

// Registers the followers of the preview with its controller and keeps the handler ids, which
// OnDestroy needs to take them off again. Without a preview controller nothing is registered and
// the rest of this class goes on without these followers.
void ManuscriptController::SubscribeToPreview() {
    PreviewController* controller = preview.Get();
    if (!controller) {
        engine::Log::Error("ManuscriptController: no preview controller; subtitles, watermark and text plates will not follow the preview");
        return;
    }
    engine::Ref<PreviewController> previewRef(controller);
    engine::Ref<ManuscriptController> recordingOwner(this);
    // Once the owner has gone, the answer is that nothing is being recorded.
    controller->SetRecordingCheck([recordingOwner] {
        const ManuscriptController* owner = recordingOwner.Get();
        return owner && owner->IsRecording();
    });
    if (OverlaySubtitleDrawer* drawer = overlaySubtitles.Get()) {
        // Hands over a function, not a rectangle, so that the drawer gets the current area
        // whenever it asks. With the preview gone the answer is a default rectangle.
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
    // Kept apart from the resize ids because it is taken off through a removal call of its own.
    previewDrawnSubscription = controller->PreviewDrawnHandler([overlayRef] {
        if (OverlaySubtitleDrawer* drawer = overlayRef.Get()) drawer->DrawOverScreen();
    });
    engine::Ref<ManuscriptController> self(this);
    resizeSubscriptions.push_back(controller->OnResizeHandler([self](std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
        if (ManuscriptController* owner = self.Get()) owner->RefreshWatermark();
    }));
    // Looks the service up at each resize instead of holding it, so text plates that start later
    // are still told, and a missing service is passed over.
    resizeSubscriptions.push_back(controller->OnResizeHandler([](std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        if (TextPlateService* plates = TextPlateService::Instance()) plates->OnPreviewResize(x, y, width, height);
    }));
}

// Tries the preview controller first, then the camera object in the scene, and last the renderer's
// own instance. The result can still be null, so the methods below test it before use.
PreviewRenderer* ManuscriptController::PreviewRendering() {
    if (PreviewController* controller = preview.Get()) {
        if (PreviewRenderer* renderer = controller->PreviewRenderingComponent()) return renderer;
    }
    if (engine::Object* camera = GetScene().Find(PREVIEW_CAMERA)) {
        if (auto* renderer = camera->GetComponent<PreviewRenderer>()) return renderer;
    }
    return PreviewRenderer::Instance();
}

// Takes back what Start and SubscribeToPreview registered. Handlers are removed only while the
// preview controller still exists; the ids are dropped in either case, so a second call does not
// remove anything twice.
void ManuscriptController::OnDestroy() {
    if (PreviewController* controller = preview.Get()) {
        for (const viewkit::HandlerId id : resizeSubscriptions) controller->RemoveResizeHandler(id);
        if (previewDrawnSubscription) controller->RemovePreviewDrawnHandler(*previewDrawnSubscription);
    }
    previewDrawnSubscription.reset();
    resizeSubscriptions.clear();
    // The remembered pointer is only compared until it proves to be the hub that is still
    // provided. A hub that has been replaced may already be destroyed, so it must not be followed.
    if (subscribedHub && ApplicationEventServiceProvider::ApplicationEventService() == subscribedHub) {
        subscribedHub->RecievedUIRestarted().Unsubscribe(uiRestartedSubscription);
    }
    subscribedHub = nullptr;
    ContentLoadWarnings::SetListener({});
    // Leaves the service alone when another manager has been provided since, which would otherwise
    // be withdrawn by mistake.
    if (ManuscriptService::GetManuscriptService() == manuscriptManager.Get()) ManuscriptService::ProvideManuscriptService(nullptr);
    machine.reset();
}

// Pause and quit reach a session only through its machine; before the first open there is none to
// tell.
void ManuscriptController::OnApplicationPause(bool paused) {
    if (machine) machine->OnPause(paused);
}

void ManuscriptController::OnApplicationQuit() {
    if (machine) machine->OnQuit();
}

void ManuscriptController::SetupViews(MainView* main, ModalView* modal) {
    InterfaceControllerBase::SetupViews(main, modal);
    // Start must have run before this, because it adds the manager; without one the change
    // handlers stay unconnected.
    if (ManuscriptManager* manager = manuscriptManager.Get()) manager->ConnectChangeHandlers();
}

// ---- the state machine --------------------------------------------------------------------

ChangeManuscriptStateFn ManuscriptController::StateCallback() {
    // Gives the states a way to ask for the next action without owning the controller. If the
    // controller has gone, the promise is rejected here, so a page call still gets its answer.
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
    // There is no machine until a first open has got as far as building one. The refusal names the
    // action, so the caller can tell which request failed.
    if (!machine) {
        engine::Log::Error("Manuscript in invalid state!");
        ManuscriptBaseState::Reject(promise, {{"error", "invalid_transition"}, {"action", ManuscriptActionName(action)}});
        return;
    }
    // The program may already be closing the manuscript (to open another): a close asked for then
    // is answered when that close has ended, not refused.
    if (action == ManuscriptAction::Close && promise && CurrentState() && CurrentState()->GetState() == ManuscriptState::CloseState) {
        // A close without a promise has nobody to answer and goes on to the machine like any other
        // action.
        StartRoutine(AnswerWhenClosed(std::move(promise)));
        return;
    }
    machine->ChangeManuscriptState(action, std::move(promise), jsonData, arguments);
}

// Looks once a frame until the state is no longer CloseState or the time is up. No current state,
// or any other state, counts as closed and resolves the promise. The state is read again after the
// loop, because the loop can end for either reason.
engine::Routine ManuscriptController::AnswerWhenClosed(StatePromise promise) {
    const double giveUp = engine::Time::RealtimeSinceStartup() + OpenWaitSeconds;
    while (CurrentState() && CurrentState()->GetState() == ManuscriptState::CloseState && engine::Time::RealtimeSinceStartup() < giveUp) {
        co_await engine::NextFrame{};
    }
    if (CurrentState() && CurrentState()->GetState() == ManuscriptState::CloseState) {
        ManuscriptBaseState::Reject(promise, ErrorMessage("The manuscript was not closed in time."));
    } else {
        ManuscriptBaseState::Resolve(promise, engine::Json::object());
    }
}

// Builds the session that answers the given promise. The caller must first have waited until
// CurrentState is null, since the old machine is destroyed here. Without a manager the promise is
// rejected and the old machine stays as it is.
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

// Opens a manuscript in stages: let a running edit finish, close the open session, wait for the
// catalogue, close whatever was opened meanwhile, then build the new session. Each wait gives the
// frame back and ends in a rejection when the time runs out. The promise and the id are taken by
// value because the routine outlives the call that started it.
engine::Routine ManuscriptController::OpenManuscriptRoutine(JSPromise promise, std::string id) {
    // One deadline covers all the waits together: if closing uses up a third of the time, two
    // thirds remain for the stages after it.
    const double giveUp = engine::Time::RealtimeSinceStartup() + OpenWaitSeconds;
    const auto waiting = [giveUp] { return engine::Time::RealtimeSinceStartup() < giveUp; };
    const auto fail = [&promise](const std::string& message) {
        engine::Log::Error("ManuscriptController: " + message);
        // A promise that has already been settled is left alone; the message is logged all the
        // same.
        if (!promise.IsResolved()) promise.Reject(ErrorMessage(message));
    };
    // The page may delete the manuscript while this waits: a session for it would wait for its
    // files forever. An id that never was goes on to the Open state, which answers it.
    const bool existed = manuscriptManager && manuscriptManager->GetManuscript(id);
    const auto deleted = [this, existed, &id] { return existed && (!manuscriptManager || !manuscriptManager->GetManuscript(id)); };
    constexpr const char* DeletedMessage = "The manuscript was deleted before it could be opened.";

    // The close is not asked for while the open manuscript is marked as updating, so a change
    // under way is not cut short. The manuscript is fetched anew at each test, because it can go
    // away between frames.
    while (manuscriptManager && manuscriptManager->GetActiveManuscript() && manuscriptManager->GetActiveManuscript()->IsUpdating) {
        if (!waiting()) co_return fail("The open manuscript is still being changed.");
        co_await engine::NextFrame{};
    }
    // Opening another manuscript closes the open one: the page does not have to close it first.
    const auto closeOpen = [this] {
        ManuscriptBaseState* state = CurrentState();
        // Does nothing when a close is already running or the session is at its end, so calling
        // this twice does not send a second request for the same close.
        if (state && state->GetState() != ManuscriptState::CloseState && state->GetState() != ManuscriptState::TerminalState) {
            engine::Log::Info("ManuscriptController: closing the open manuscript to open another");
            ChangeManuscriptState(ManuscriptAction::Close, std::nullopt, engine::Json::object(), engine::Json::array());
        }
    };
    closeOpen();
    // Ends only when there is no current state at all; a state that still exists, the terminal one
    // included, keeps the wait going.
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
        // Fetched again after each frame, since the provided database can be replaced or withdrawn
        // during the wait. A null one ends the loop.
        content = ContentServiceProvider::ContentDatabase();
    }
    // The page may have opened another one meanwhile, which waited in the same queue.
    closeOpen();
    while (CurrentState()) {
        if (deleted()) co_return fail(DeletedMessage);
        if (!waiting()) co_return fail("The open manuscript was not closed.");
        co_await engine::NextFrame{};
    }
    // Nothing suspends between the last wait and the building of the session, so another open
    // waiting in the same way cannot start its own in between. An await added here would break
    // that.
    if (deleted()) co_return fail(DeletedMessage);
    CreateManuscriptStateMachine(promise, {{"id", id}});
}

// ---- helpers ------------------------------------------------------------------------------

JSPromise ManuscriptController::NewPromise() const {
    // A promise is tied to the page's view wrapper, so it cannot be made before the view is set
    // up. A missing view is therefore an exception and not an empty result.
    if (!mainView || !mainView->GetUIViewWrapper()) throw std::logic_error("ManuscriptController: no page view");
    return JSPromise(mainView->GetUIViewWrapper());
}

// Puts an edit in the manager's queue and returns without waiting for it. The returned text stands
// for the promise, and the packet's completion handler is built from the same promise, so the
// outcome follows later. With no manager the text has the same form, but the promise has already
// been rejected.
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

// The quoted names are what the page calls, so a name changed here alone breaks that call although
// the code still compiles. BindFunc is used for calls with typed arguments and a result,
// BindAction for those without a result, and BindRawFunc where an argument may be missing and the
// JSON has to be looked at first.
void ManuscriptController::BindPageCalls() {
    MainView& view = *mainView;
    // A text argument that may be missing or null.
    const auto optionalText = [](const engine::Json& args, std::size_t at) -> std::optional<std::string> {
        if (!args.is_array() || args.size() <= at || !args[at].is_string()) return std::nullopt;
        return args[at].get<std::string>();
    };
    const auto text = [](const engine::Json& args, std::size_t at, const char* call) -> std::string {
        if (!args.is_array() || args.size() <= at || !args[at].is_string()) {
            // The message counts from one while the index counts from zero: index 1 is reported as
            // argument 2.
            throw viewkit::CallError(std::string(call) + ": argument " + std::to_string(at + 1) + " must be a text");
        }
        return args[at].get<std::string>();
    };

    // The small helpers are captured by copy, because they are locals of this method and the bound
    // calls run after it has returned.
    view.BindRawFunc("ValidateManuscript", [this, optionalText](const engine::Json& args) { return PrepareManuscript(optionalText(args, 0)); });
    view.BindRawFunc("AddManuscript", [this, optionalText](const engine::Json& args) { return AddManuscript(optionalText(args, 0)); });
    view.BindRawFunc("AddManuscriptFromTemplate", [this, optionalText, text](const engine::Json& args) {
        const std::optional<std::string> name = optionalText(args, 0);
        // Tested before the other arguments are read: without a name the call ends quietly, even
        // where a missing second or third argument would have thrown.
        if (!name || name->empty()) return std::string();
        // The fourth, when given, names the library's manuscript the new one is made from.
        return AddManuscriptFromTemplate(name, text(args, 1, "AddManuscriptFromTemplate"), text(args, 2, "AddManuscriptFromTemplate"),
                                         optionalText(args, 3).value_or(""));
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

// ---- what the states need -----------------------------------------------------------------

void ManuscriptController::RaisePageEvent(const std::string& name, const engine::Json& arguments) {
    // Turns a JSON array into the arguments of a page event. Texts, integers and nulls keep their
    // kind; other values go as their JSON text, so 1.5 arrives as the text "1.5". If the arguments
    // are not an array the event is raised without any, and without a page view nothing is raised.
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

// Lets one frame pass after the request, so a routine waiting for this one does not go on within
// the same frame.
engine::Routine ManuscriptController::UnloadUnusedAssets() {
    engine::Assets::UnloadUnusedAssets();
    co_await engine::NextFrame{};
}

void ManuscriptController::CollectMemory() { MemHelp::CollectAndUnloadResources(); }

void ManuscriptController::ClearPreviewTexture() {
    if (PreviewRenderer* renderer = PreviewRendering()) renderer->ClearRenderTexture();
}

// The controller is preferred when there is one; the renderer is switched directly only in its
// absence.
void ManuscriptController::TogglePreview(bool on) {
    if (PreviewController* controller = preview.Get()) {
        controller->TogglePreviewRenderer(on);
    } else if (PreviewRenderer* renderer = PreviewRendering()) {
        renderer->TogglePreview(on);
    }
}

// Keeps the flag besides passing it on, because IsPreviewActive falls back to it when there is no
// preview controller to ask.
void ManuscriptController::SetPreviewActive(bool active) {
    previewActive = active;
    if (PreviewController* controller = preview.Get()) controller->TogglePreviewDisplay(active);
}

bool ManuscriptController::IsPreviewActive() const {
    if (const PreviewController* controller = preview.Get()) return controller->IsPreviewActive();
    return previewActive;
}

// Resets both places that hold such effects: the renderer's fade and material, and the
// manuscript's own filter actions. The filters are reset even when no renderer is found, and null
// entries in the list are passed over.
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
        // The callback is run on failure too, so a caller waiting for it is not left hanging.
        if (onDone) onDone(std::nullopt);
        return;
    }
    // The callback is copied into the handler, which may run after this method has returned. It
    // gets the path of the file, or nullopt when there is no file or its path is empty.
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

// The callback's second argument carries the error text. Without a handler it is called before
// this method returns, so a caller must have its own state ready before asking for the dialog.
void ManuscriptController::OpenFileDialog(const std::string& title, const std::vector<std::string>& filters, DialogCallback onDone) {
    IFileHandler* handler = IFileHandler::Current();
    if (!handler) {
        if (onDone) onDone("", "No file dialog on this platform.");
        return;
    }
    handler->OpenFile(title, IFileHandler::DesktopFolder(), filters, std::move(onDone));
}

} // namespace qv
