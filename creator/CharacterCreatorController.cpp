/*
 * Connects the page's character creator to the character library, the item catalogue and the
 * preview stage. Apart from delete, rename and the two camera actions, the bound calls return the
 * JSON text of a promise, which a callback or a per-frame routine settles later. A session runs
 * from ShowCharacterCreatorWindow through loading and updating to HideCharacterCreatorWindow,
 * whose routine saves the character before FinishExit takes the display down. characterOpen,
 * isExiting and isCapturingFreezeFrame carry the session state between these steps, and callbacks
 * use alive_ to notice that the controller is gone.
 */
#include "creator/CharacterCreatorController.h"

#include "creator/InputController.h"

#include "characters/data/CharacterReference.h"
#include "characters/data/ExtendedJObject.h"
#include "characters/graphics/GraphicsMemoryPool.h"
#include "characters/items/CharacterItemManager.h"
#include "characters/library/CharacterObjectManager.h"
#include "characters/object/CharacterObject.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/web/DovinaService.h"
#include "avatarclient/web/DovinaServiceRequest.h"
#include "content/ActorContent.h"
#include "content/ContentManager.h"
#include "content/VoiceContent.h"
#include "content/VoiceEffect.h"
#include "manuscript/controller/PreviewController.h"
#include "render/PreviewRenderer.h"

#include "host/files/FilePaths.h"
#include "host/files/GoogleDriveFileWrapper.h"
#include "host/files/NormalFileWrapper.h"
#include "host/helpers/MemHelp.h"
#include "host/platform/CrashHelp.h"
#include "host/platform/QuorvaneBuildSettings.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/MainView.h"

#include "engine/Camera.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "viewkit/LogText.h"
#include "viewkit/View.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

namespace qv {
namespace {

// The parsed text when it is a JSON object.
std::optional<engine::Json> ParseObject(const std::string& text) {
    if (text.empty()) return std::nullopt;
    engine::Json json = engine::ParseJson(text, false);
    // Valid JSON of another kind, such as an array or a number, is turned away here, so callers
    // can use find on the result without a further check.
    if (!json.is_object()) return std::nullopt;
    return json;
}

// A missing or non-numeric member reads as 0. For a stored colour that includes alpha: {"r": 1}
// gives (1, 0, 0, 0).
float FloatOf(const engine::Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<float>() : 0.0f;
}

// Accepts integer stamps; a missing member, text or a fractional number counts as 0, which makes
// it older than a positive stamp in the update check.
std::int64_t StampOf(const engine::Json& object, const char* key) {
    if (!object.is_object()) return 0;
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

} // namespace

CharacterCreatorController::CharacterCreatorController() = default;
CharacterCreatorController::~CharacterCreatorController() = default;

engine::Json CharacterCreatorController::Refusal(const std::string& message) { return engine::Json{{"message", message}}; }

// Works without a main view as well, in which case the promise is built on a null wrapper. Callers
// can therefore create the promise first and report each later failure through it.
JSPromise CharacterCreatorController::NewPromise() const { return JSPromise(mainView ? mainView->GetUIViewWrapper() : nullptr); }

// Events are dropped without notice while there is no view to receive them.
void CharacterCreatorController::RaiseEvent(const std::string& name) {
    if (mainView && mainView->GetView()) mainView->TriggerEvent(name);
}

void CharacterCreatorController::RaiseEvent(const std::string& name, const std::string& first, const std::string& second) {
    if (mainView && mainView->GetView()) mainView->TriggerEvent(name, first, second);
}

ICreatorService* CharacterCreatorController::Service() const { return characterObjectManager.Get(); }

// Gives a borrowed pointer, null both when no handle exists and when the handle holds no stage.
// The handle owns the stage, so ask again after a wait instead of keeping the pointer across
// frames.
CharacterCreatorPreview* CharacterCreatorController::Stage() const {
    CreatorStageHandle* handle = stageHandle_.Get();
    return handle ? handle->Stage() : nullptr;
}

// Null when the installed service is another implementation of ICreatorService. Listing, template
// validation and avatar import need the concrete class and refuse in that case, while calls made
// through Service() still work.
CharacterObjectManager* CharacterCreatorController::Library() const {
    return dynamic_cast<CharacterObjectManager*>(characterObjectManager.Get());
}

CharacterItemManager* CharacterCreatorController::Catalogue() const {
    return dynamic_cast<CharacterItemManager*>(CharacterCreatorService::ContentDatabase());
}

// Without a service nothing counts as busy, so waiting routines go on and make their own check for
// a null service.
bool CharacterCreatorController::ServiceBusy() const {
    ICreatorService* service = Service();
    return service && (service->IsUpdatingCharacter() || service->IsBakingCharacter());
}

// Yields one frame at a time until the library is idle or the time limit has passed. The outcome
// goes into timedOut, a local in the awaiting routine's own frame, which stays in place while this
// one is suspended. Callers must test it before they touch the library, because a timeout means
// that work is still going on.
engine::Routine CharacterCreatorController::WaitWhileBusy(bool& timedOut) {
    const double start = engine::Time::RealtimeSinceStartup();
    timedOut = false;
    while (ServiceBusy()) {
        if (engine::Time::RealtimeSinceStartup() - start > BUSY_TIMEOUT_SECONDS) {
            timedOut = true;
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

void CharacterCreatorController::Start() {
    const std::shared_ptr<QuorvaneBuildSettings> settings = QuorvaneBuildSettings::Load();
    BuildSetting* setting = settings ? settings->GetActiveBuildSetting() : nullptr;

    // The program may have installed the library already; otherwise it lives on this object.
    ICreatorService* installed = CharacterCreatorService::CreatorObjectService();
    // The pointer is also passed through a Ref, so a service whose Ref yields null is treated as
    // not installed and a new library is created.
    if (installed && engine::Ref<ICreatorService>(installed).Get()) {
        characterObjectManager = installed;
    } else {
        auto* library = GetObject().AddComponent<CharacterObjectManager>();
        characterObjectManager = static_cast<ICreatorService*>(library);
        // Publishes the new library, so that other users of CharacterCreatorService reach the same
        // object as this controller.
        CharacterCreatorService::ProvideCharacterObjectService(library);
    }
    if (CharacterObjectManager* library = Library()) {
        // Without an active build setting the argument is false.
        library->ToggleBakeCharacters(setting && setting->IsCharacterBakingDisabled);
    }

    backgroundShader_ = setting ? setting->CharacterBackgroundShader : BackgroundShader::OverlayShader;
    // Callbacks that capture this also hold a weak reference to alive_. OnDestroy resets alive_,
    // after which expired() tells them not to touch the controller.
    std::weak_ptr<bool> stageAlive = alive_;
    // Users of the service get the stage through this function, which builds it on first use. The
    // result is still null if EnsureStage could not build one.
    CharacterCreatorService::ProvideCreatorStage([this, stageAlive]() -> ICreatorStage* {
        if (stageAlive.expired()) return nullptr;
        EnsureStage();
        return stageHandle_.Get();
    });
    // The stage is built when the creator first needs it, not while the program starts.
    if (!previewController) {
        // The library and the stage provider are already registered at this point and stay so.
        // subscribed_ remains false, so OnDestroy does not try to remove a resize handler that was
        // not added.
        engine::Log::Error("CharacterCreatorController: no preview controller; the creator has no stage");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // One resize event feeds both the camera's aspect ratio and the area in which the rotate
    // handler takes input. The returned value is kept because OnDestroy needs it to remove the
    // handler.
    resizeHandler_ = previewController->OnResizeHandler([this, alive](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        if (alive.expired()) return;
        SetAspectRatio(x, y, w, h);
        SetInputHandlerBounds(x, y, w, h);
    });
    previewController->StartCapturingEventHandler([this, alive] {
        if (!alive.expired()) StartCapturing();
    });
    previewController->StopCapturingEventHandler([this, alive] {
        if (!alive.expired()) StopCapturing();
    });
    subscribed_ = true;
}

// May be called repeatedly: it returns at once when a stage exists. It reports no result, and a
// missing preview controller, a missing renderer or an exception all leave Stage() null, so
// callers must test Stage() afterwards.
void CharacterCreatorController::EnsureStage() {
    if (Stage() || !previewController) return;
    PreviewRenderer* renderer = previewController->PreviewRenderingComponent();
    if (!renderer) return;
    try {
        // The stage is built before a handle is looked up or added, so a constructor that throws
        // leaves no new empty component behind.
        auto stage = std::make_unique<CharacterCreatorPreview>(*renderer, backgroundShader_);
        CreatorStageHandle* handle = stageHandle_.Get();
        if (!handle) handle = GetObject().AddComponent<CreatorStageHandle>();
        // Ownership passes to the handle here. An existing handle is reused, so stageHandle_ stays
        // valid when just its stage was missing.
        handle->SetStage(std::move(stage));
        stageHandle_ = handle;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, "The creator's stage cannot be built", e);
    }
}

void CharacterCreatorController::OnDestroy() {
    // Comes first, so callbacks that fire during the rest of the teardown already find the
    // controller expired. The two capture handlers are not removed below and rely on this token.
    alive_.reset();
    // The provider captures this, so it is withdrawn before the stage it would return is released.
    CharacterCreatorService::ProvideCreatorStage(nullptr);
    if (subscribed_ && previewController) previewController->RemoveResizeHandler(resizeHandler_);
    DestroyInputHandler();
    // Drops the stage but leaves the handle component in place.
    if (CreatorStageHandle* handle = stageHandle_.Get()) handle->SetStage(nullptr);
}

void CharacterCreatorController::TakeOverFromOldPage() {
    // A close under way ends by itself, and the new page's stage waits for it.
    if (isExiting) return;
    CharacterObjectManager* library = Library();
    const bool characterOnStage = library && library->ActiveCharacter();
    // Both signs are checked because a character can be on stage while characterOpen is false, for
    // instance when it was loaded without the window being shown.
    if (!characterOpen && !characterOnStage) return;
    engine::Log::Info("[CharacterCreatorController] a new page takes the creator over");
    DestroyInputHandler();
    // The character is set aside before FinishExit hides the stage and unloads the animator. No
    // promise is settled on this path, unlike the normal exit.
    if (library) library->SetActiveCharacterAside();
    characterOpen = false;
    FinishExit();
}

// Binds the names the page calls; they are a contract with the page's script, so renaming one here
// breaks its caller there. BindFunc hands a return value back, which is promise text or, for
// delete and rename, a plain bool. BindAction is used for the two camera calls, which return
// nothing. The old page's session is ended first, before the new page can make a call.
void CharacterCreatorController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView || !mainView->GetView()) return;
    TakeOverFromOldPage();
    MainView& view = *mainView;
    view.BindFunc("GetCharacterCreatorData", [this] { return GetCharacterCreatorData(); });
    view.BindFunc("ContentReady", [this] { return ContentReady(); });
    view.BindFunc("ValidateCharacter", [this](const std::string& id) { return ValidateCharacter(id); });
    view.BindFunc("ValidateCharacterTemplate", [this](const std::string& text) { return ValidateCharacterTemplate(text); });
    view.BindFunc("LoadCharacter", [this](const std::string& text) { return LoadCharacter(text); });
    view.BindFunc("CreateNewCharacter", [this](const std::string& gender) { return CreateNewCharacter(gender); });
    view.BindFunc("DeleteCharacter", [this](const std::string& id) { return DeleteCharacter(id); });
    view.BindFunc("RenameCharacter", [this](const std::string& id, const std::string& name) { return RenameCharacter(id, name); });
    view.BindFunc("UpdateActiveCharacter", [this](const std::string& text) { return UpdateActiveCharacter(text); });
    view.BindFunc("CopyCharacter", [this](const std::string& id, const std::string& name) { return CopyCharacter(id, name); });
    view.BindAction("ChangeCharacterCreatorView",
                    [this](const std::string& category, bool immediate) { ChangeCharacterCreatorView(category, immediate); });
    view.BindAction("ChangeCharacterCreatorCameraPosition",
                    [this](float value, bool immediate) { ChangeCharacterCreatorCameraPosition(value, immediate); });
    view.BindFunc("GetCharacterCreatorViewData",
                  [this](const std::string& v, const std::string& gender) { return GetCharacterCreatorViewData(v, gender); });
    view.BindFunc("GetCharacters", [this](std::int64_t mode) { return GetCharacters(mode); });
    view.BindFunc("ShowCharacterCreatorWindow", [this] { return ShowCharacterCreatorWindow(); });
    view.BindFunc("HideCharacterCreatorWindow", [this] { return HideCharacterCreatorWindow(); });
    view.BindFunc("PrepareCustomCharacter", [this] { return PrepareCustomCharacter(); });
    view.BindFunc("SetCharacterAnimation", [this](const std::string& id) { return SetCharacterAnimation(id); });
    view.BindFunc("SetBackgroundColor", [this](float r, float g, float b, float a) { return SetBackgroundColor(r, g, b, a); });
    view.BindFunc("ImportDovinaCharacter", [this](const std::string& key, const std::string& json, const std::string& url) {
        return ImportDovinaCharacter(key, json, url);
    });
    view.BindFunc("GetDovinaCharacter", [this](const std::string& key) { return GetDovinaCharacter(key); });
    // The platform's answer may be null.
    view.BindRawFunc("CheckDovinaTemplateForUpdates", [this](const engine::Json& args) {
        // A raw binding receives the unconverted argument list, so count and types are checked by
        // hand. ["id", null] is accepted and becomes an empty optional, while ["id", 5] and ["id"]
        // throw a CallError.
        if (!args.is_array() || args.size() != 2 || !args[0].is_string() || !(args[1].is_string() || args[1].is_null())) {
            throw viewkit::CallError("expects a character id and the platform's answer (text or null)");
        }
        std::optional<std::string> answer;
        if (args[1].is_string()) answer = args[1].get<std::string>();
        return CheckDovinaTemplateForUpdates(args[0].get<std::string>(), answer);
    });
}

// ---- catalogue calls ----

std::string CharacterCreatorController::GetCharacterCreatorData() {
    JSPromise promise = NewPromise();
    CharacterItemManager* catalogue = Catalogue();
    if (!catalogue) {
        promise.Reject(Refusal("The creator item catalogue is not available"));
        return promise.ToJsonString();
    }
    // The callback holds its own copy of the promise, so the catalogue may answer after this
    // method has returned. The same pattern is used for the other calls.
    catalogue->GetCharacterCreatorData([promise](const engine::Json& data) mutable { promise.Resolve(data); });
    return promise.ToJsonString();
}

std::string CharacterCreatorController::ContentReady() {
    JSPromise promise = NewPromise();
    CharacterItemManager* catalogue = Catalogue();
    if (!catalogue) {
        promise.Reject(Refusal("The creator item catalogue is not available"));
        return promise.ToJsonString();
    }
    catalogue->ContentReady([promise](bool ready) mutable {
        if (ready) {
            promise.Resolve(engine::Json::object());
        } else {
            promise.Reject(Refusal("The creator items did not finish loading"));
        }
    });
    return promise.ToJsonString();
}

std::string CharacterCreatorController::CreateNewCharacter(const std::string& gender) {
    JSPromise promise = NewPromise();
    CharacterItemManager* catalogue = Catalogue();
    if (!catalogue) {
        promise.Reject(Refusal("The creator item catalogue is not available"));
        return promise.ToJsonString();
    }
    // The new template takes its background from the stage, so the stage has to exist before the
    // colour is read. Without one, opaque black is used.
    EnsureStage();
    const RGBAColor colour = Stage() ? Stage()->GetBackgroundColor() : RGBAColor(0, 0, 0, 1);
    // The message text is prepared now because gender is a reference that may be gone when the
    // callback runs.
    const std::string shown = viewkit::LogText(gender, 40);
    catalogue->CreateNewCharacterTemplate(gender, colour.ToColor(), [promise, shown](std::shared_ptr<ExtendedJObject> made) mutable {
        if (made) {
            promise.Resolve(made->Data());
        } else {
            promise.Reject(Refusal("There is no character template for \"" + shown + "\""));
        }
    });
    return promise.ToJsonString();
}

std::string CharacterCreatorController::GetCharacterCreatorViewData(const std::string& view, const std::string& gender) {
    JSPromise promise = NewPromise();
    CharacterItemManager* catalogue = Catalogue();
    if (!catalogue) {
        promise.Reject(Refusal("The creator item catalogue is not available"));
        return promise.ToJsonString();
    }
    // Anything other than an object, null included, means that the catalogue found no view for
    // this category and gender.
    catalogue->GetViewDataForCategory(view, gender, [promise](const engine::Json& data) mutable {
        if (data.is_object()) {
            promise.Resolve(data);
        } else {
            promise.Reject(Refusal("The creator has no such view"));
        }
    });
    return promise.ToJsonString();
}

// ---- validation ----

void CharacterCreatorController::AnswerValidation(JSPromise& promise, const engine::Json& missing) {
    // A result that is not an array is treated like an empty one, as nothing missing. A non-empty
    // list such as ["hat7"] rejects the promise, so the page finds the missing ids in its error
    // branch and not in the success value.
    if (!missing.is_array() || missing.empty()) {
        promise.Resolve(engine::Json{{"status", "success"}, {"missingItems", engine::Json::array()}});
    } else {
        promise.Reject(engine::Json{{"status", "failure"}, {"missingItems", missing}});
    }
}

std::string CharacterCreatorController::ValidateCharacter(const std::string& id) {
    JSPromise promise = NewPromise();
    ICreatorService* service = Service();
    if (!service) {
        promise.Reject(Refusal("The character library is not available"));
        return promise.ToJsonString();
    }
    service->ValidateExistingCharacter(id, [promise](const engine::Json& missing) mutable { AnswerValidation(promise, missing); });
    return promise.ToJsonString();
}

std::string CharacterCreatorController::ValidateCharacterTemplate(const std::string& templateText) {
    JSPromise promise = NewPromise();
    CharacterObjectManager* library = Library();
    const std::optional<engine::Json> parsed = ParseObject(templateText);
    if (!parsed) {
        promise.Reject(Refusal("The character template is not a JSON object"));
        return promise.ToJsonString();
    }
    if (!library) {
        promise.Reject(Refusal("The character library is not available"));
        return promise.ToJsonString();
    }
    // The library validates a whole saved character; a template is checked as one passed in.
    const auto definition = parsed->find("definition");
    if (definition == parsed->end() || !definition->is_object()) {
        promise.Reject(Refusal("The character template has no definition"));
        return promise.ToJsonString();
    }
    // The definition is copied into shared storage because the parsed template ends with this
    // call, while the routine may run for many frames. The empty first argument fills a parameter
    // the routine does not use.
    StartRoutine(ValidateRoutine({}, std::make_shared<engine::Json>(*definition), promise));
    return promise.ToJsonString();
}

// Checks a template's items against the catalogue, once that can answer. It collects the ids that
// have no content data and leaves the verdict to AnswerValidation, the same end that
// ValidateCharacter uses.
engine::Routine CharacterCreatorController::ValidateRoutine(std::string, std::shared_ptr<engine::Json> definition, JSPromise promise) {
    CharacterItemManager* catalogue = Catalogue();
    const double start = engine::Time::RealtimeSinceStartup();
    // Waiting stops as soon as loading ends or the JSON part is ready, whichever is first, since
    // the check below just looks ids up. The catalogue is fetched again after each frame because
    // it may have gone in the meantime.
    while (catalogue && catalogue->IsLoadingContent() && !catalogue->IsJSONContentReady) {
        if (engine::Time::RealtimeSinceStartup() - start > BUSY_TIMEOUT_SECONDS) {
            promise.Reject(Refusal("The creator items did not finish loading"));
            co_return;
        }
        co_await engine::NextFrame{};
        catalogue = Catalogue();
    }
    engine::Json missing = engine::Json::array();
    for (const auto& [key, value] : definition->items()) {
        // The voice entry is not checked against the catalogue, and members that are not objects
        // hold no item id.
        if (key == "voice" || !value.is_object()) continue;
        const auto it = value.find("id");
        if (it == value.end() || !it->is_string()) continue;
        const std::string id = it->get<std::string>();
        // An empty id, or one containing "1empty", stands for no selected item and must not be
        // reported as missing.
        if (id.empty() || id.find("1empty") != std::string::npos) continue;
        // Without a catalogue nothing can be confirmed, so each id that reaches this line is
        // reported as missing.
        if (!catalogue || !catalogue->GetContentData(id)) missing.push_back(id);
    }
    AnswerValidation(promise, missing);
}

// ---- opening, editing and leaving ----

std::string CharacterCreatorController::LoadCharacter(const std::string& templateText) {
    JSPromise promise = NewPromise();
    StartRoutine(LoadCharacterRoutine(templateText, promise));
    return promise.ToJsonString();
}

// Clearing the Ref after Destroy lets later events find no handler. Calling this without a handler
// is harmless, which the load, exit and takeover paths depend on.
void CharacterCreatorController::DestroyInputHandler() {
    if (RotateCharacter* handler = inputHandler.Get()) GetScene().Destroy(handler);
    inputHandler = nullptr;
}

// Waits for the library, checks the template, prepares stage and input, then asks the service to
// build the character. The text is taken by value because the routine outlives the string passed
// to LoadCharacter.
engine::Routine CharacterCreatorController::LoadCharacterRoutine(std::string templateText, JSPromise promise) {
    bool timedOut = false;
    co_await WaitWhileBusy(timedOut);
    if (timedOut) {
        promise.Reject(Refusal("The character library is still busy"));
        co_return;
    }
    // Tested after the wait, because the user may have started to leave while the library was
    // busy.
    if (templateText.empty() || isExiting) {
        promise.Reject(Refusal(isExiting ? "The creator is being left" : "No character template was given"));
        co_return;
    }
    const std::optional<engine::Json> parsed = ParseObject(templateText);
    if (!parsed) {
        promise.Reject(Refusal("The character template is not a JSON object"));
        co_return;
    }
    ICreatorService* service = Service();
    if (!service) {
        promise.Reject(Refusal("The character library is not available"));
        co_return;
    }
    auto characterTemplate = std::make_shared<ExtendedJObject>(*parsed);
    const engine::Json& data = characterTemplate->Data();
    EnsureStage();
    // The saved backdrop is applied before the build starts. A template without a colour object
    // leaves the stage's current colour unchanged.
    if (const auto colour = data.find("backgroundColor"); colour != data.end() && colour->is_object() && Stage()) {
        Stage()->SetBackgroundColor(
            RGBAColor(FloatOf(*colour, "r"), FloatOf(*colour, "g"), FloatOf(*colour, "b"), FloatOf(*colour, "a")));
    }
    // A second load replaces the earlier handler; without this two rotate handlers would react to
    // the same input.
    DestroyInputHandler();
    inputHandler = GetObject().AddComponent<RotateCharacter>();

    std::weak_ptr<bool> alive = alive_;
    // Copies the template now, so the page receives what it sent even if the service changes the
    // shared template during the build.
    const engine::Json answer = data;
    service->CreateNewCharacter(characterTemplate, [this, alive, promise, answer](CharacterReferencePtr reference) mutable {
        if (alive.expired()) return;
        if (!reference) {
            // A build that did not happen is a refusal, not an empty success.
            promise.Reject(Refusal("The character could not be built"));
            return;
        }
        promise.Resolve(answer);
        // The handler is looked up again because the build may have taken several frames and
        // leaving the creator destroys it. It is initialized after the promise resolves, when
        // there is a character to rotate.
        if (RotateCharacter* handler = inputHandler.Get()) {
            engine::Ref<ICreatorService> library = characterObjectManager;
            // The function asks the library for the active character at each use and captures no
            // raw pointer. It returns null once the library is gone or no character is open.
            handler->Initialize([library] { return library.Get() ? library.Get()->ActiveCharacter() : nullptr; },
                                std::make_shared<InputController>());
        }
        // Asks for a fresh resize event: the new handler has not been given bounds yet, and the
        // listener set in Start passes them on.
        if (previewController) previewController->DispatchResizeEvent();
    });
}

std::string CharacterCreatorController::UpdateActiveCharacter(const std::string& templateText) {
    JSPromise promise = NewPromise();
    StartRoutine(UpdateActiveCharacterRoutine(templateText, promise));
    return promise.ToJsonString();
}

// Applies an edited template to the open character. Its wait differs from WaitWhileBusy: it looks
// at updating and at content being unloaded, but not at baking. Bad JSON is refused before the
// wait, so the page hears of it at once.
engine::Routine CharacterCreatorController::UpdateActiveCharacterRoutine(std::string templateText, JSPromise promise) {
    const std::optional<engine::Json> parsed = ParseObject(templateText);
    if (!parsed) {
        promise.Reject(Refusal("The character template is not a JSON object"));
        co_return;
    }
    auto characterTemplate = std::make_shared<ExtendedJObject>(*parsed);
    const double start = engine::Time::RealtimeSinceStartup();
    for (;;) {
        // Service and catalogue are fetched anew on each pass, since either can disappear between
        // frames. If both are missing the loop ends and the null check below gives the refusal.
        ICreatorService* service = Service();
        CharacterItemManager* catalogue = Catalogue();
        const bool busy = (service && service->IsUpdatingCharacter()) || (catalogue && catalogue->IsUnloadingContent);
        if (!busy) break;
        if (engine::Time::RealtimeSinceStartup() - start > BUSY_TIMEOUT_SECONDS) {
            promise.Reject(Refusal("The character is still being updated"));
            co_return;
        }
        co_await engine::NextFrame{};
    }
    ICreatorService* service = Service();
    if (!service) {
        promise.Reject(Refusal("The character library is not available"));
        co_return;
    }
    // The page gets the template as the library applied it, which need not equal the text it sent.
    // Success without a template is treated as a failure.
    service->UpdateActiveCharacter(characterTemplate, [promise](CharacterTemplatePtr applied, bool success) mutable {
        if (success && applied) {
            promise.Resolve(applied->Data());
        } else {
            promise.Reject(Refusal("No character is open in the creator"));
        }
    });
}

std::string CharacterCreatorController::ShowCharacterCreatorWindow() {
    JSPromise promise = NewPromise();
    // Refuses a second opening while one is active. characterOpen itself is set in the routine,
    // once the stage is known to exist.
    if (characterOpen) {
        promise.Reject(Refusal("The creator is already open"));
        return promise.ToJsonString();
    }
    StartRoutine(ShowPreviewWindow(promise));
    return promise.ToJsonString();
}

// Brings the creator on screen: waits for the library, shows the stage, switches the renderer on
// and reveals the display some frames later. On each refusal the session flags are left as they
// were.
engine::Routine CharacterCreatorController::ShowPreviewWindow(JSPromise promise) {
    bool timedOut = false;
    co_await WaitWhileBusy(timedOut);
    if (timedOut) {
        promise.Reject(Refusal("The character library is still busy"));
        co_return;
    }
    EnsureStage();
    if (!Stage() || !previewController) {
        promise.Reject(Refusal("The creator has no stage"));
        co_return;
    }
    Stage()->Show();
    characterOpen = true;
    // Ends the leaving state that HideCharacterCreatorWindow set. Until this line runs,
    // LoadCharacter refuses templates, so the page has to show the window before it loads again
    // after a close.
    isExiting = false;
    previewController->TogglePreviewRenderer(true);
    // Removes the still picture that the previous exit may have left in front of the live preview.
    previewController->ToggleFreezeFrameDisplay(false);
    MemHelp::CollectAndUnloadResources();
    if (ICreatorService* service = Service()) service->LoadAnimator();
    // The delay routine is stepped by hand inside this one, so the promise is settled within the
    // same routine that StartRoutine was given. It lives in this frame until it has finished.
    engine::Routine delay = InitializePreviewAfterDelay(PREVIEW_DELAY_FRAMES, promise);
    while (delay.Advance()) co_await engine::NextFrame{};
}

// Clears the render texture, waits the given number of frames and only then shows the display, so
// an earlier picture is not seen. The controller is tested again after the wait because it may
// have gone.
engine::Routine CharacterCreatorController::InitializePreviewAfterDelay(int frames, JSPromise promise) {
    if (PreviewRenderer* renderer = previewController ? previewController->PreviewRenderingComponent() : nullptr) {
        renderer->ClearRenderTexture();
    }
    co_await engine::Frames(frames);
    if (previewController) previewController->TogglePreviewDisplay(true);
    promise.Resolve(engine::Json::object());
}

std::string CharacterCreatorController::HideCharacterCreatorWindow() {
    JSPromise promise = NewPromise();
    if (isExiting) {
        promise.Reject(Refusal("The creator is already being left"));
        return promise.ToJsonString();
    }
    characterOpen = false;
    // Stays true after the exit has finished and is cleared by the next ShowPreviewWindow. Until
    // then a second hide is refused.
    isExiting = true;
    // Raised before the capture is requested, because the callback may answer during that call.
    // Setting it afterwards would overwrite the answer and make the exit wait for its full time
    // limit.
    isCapturingFreezeFrame = true;
    PreviewRenderer* renderer = previewController ? previewController->PreviewRenderingComponent() : nullptr;
    if (renderer) {
        std::weak_ptr<bool> alive = alive_;
        renderer->CaptureFreezeImage([this, alive](engine::Texture2D* texture) {
            if (alive.expired()) return;
            // Without a texture no still picture is shown, but the flag below is cleared all the
            // same, so the exit does not wait for a picture that will not come.
            if (previewController && texture) {
                previewController->SetFreezeFrameTexture(texture);
                previewController->ToggleFreezeFrameDisplay(true);
            }
            isCapturingFreezeFrame = false;
        });
    } else {
        isCapturingFreezeFrame = false;
    }
    StartRoutine(ExitCharacterCreator(promise));
    return promise.ToJsonString();
}

// Leaves in a fixed order: wait for the still picture, wait for the library, remove the input
// handler, close and save the character, then take the display down. Apart from the controller
// being destroyed, each ending settles the promise and runs FinishExit, so a failed save does not
// keep the creator on screen.
engine::Routine CharacterCreatorController::ExitCharacterCreator(JSPromise promise) {
    // A camera change stops the renderer's routines, the freeze capture among them: bounded.
    const double start = engine::Time::RealtimeSinceStartup();
    while (isCapturingFreezeFrame && engine::Time::RealtimeSinceStartup() - start < FREEZE_FRAME_TIMEOUT_SECONDS) {
        co_await engine::NextFrame{};
    }
    // After a timeout the flag is still set; clearing it here lets the exit go on without the
    // picture.
    isCapturingFreezeFrame = false;
    bool timedOut = false;
    co_await WaitWhileBusy(timedOut);
    DestroyInputHandler();
    ICreatorService* service = Service();
    if (timedOut || !service) {
        // The "nobake" status tells the page that the creator was left without a saved character,
        // which it can tell apart from the plain refusals that carry a message alone.
        promise.Reject(engine::Json{{"status", "nobake"}, {"message", timedOut ? "The character library is still busy"
                                                                             : "The character library is not available"}});
        FinishExit();
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    EnsureStage();
    // The stage is handed to the service for the closing work, so it must stay up until the
    // callback; that is why FinishExit is called in there and not after this statement. If no
    // stage could be built the service receives null.
    service->CloseActiveCharacter(static_cast<ICreatorStage*>(stageHandle_.Get()),
                                  [this, alive, promise](bool success, CharacterReferencePtr reference) mutable {
                                      if (alive.expired()) return;
                                      if (success && reference && reference->JSONTemplate) {
                                          // The saved character enters the content database before
                                          // the event is raised, so a page that reacts by reading
                                          // the content finds the new entry.
                                          RegisterSavedCharacter(reference);
                                          promise.Resolve(engine::Json{{"status", "success"}});
                                          RaiseEvent("availableContentChanged");
                                          const ExtendedJObject& saved = *reference->JSONTemplate;
                                          RaiseEvent("SetCharacterThumbnail", saved.Text("id"), saved.Text("icon"));
                                      } else {
                                          promise.Reject(engine::Json{{"status", "nobake"},
                                                                      {"message", "No character was saved"}});
                                      }
                                      FinishExit();
                                  },
                                  nullptr);
}

// Takes the creator off the screen and releases what it used. It is shared by the normal exit, the
// failed exit and the takeover by a new page, so each part is tested for null and none is assumed
// to exist. It does not touch characterOpen or isExiting; those belong to the callers.
void CharacterCreatorController::FinishExit() {
    if (Stage()) Stage()->Hide();
    if (previewController) {
        previewController->TogglePreviewDisplay(false);
        previewController->ToggleFreezeFrameDisplay(false);
        previewController->TogglePreviewRenderer(false);
    }
    if (ICreatorService* service = Service()) service->UnloadAnimator();
    GraphicsMemoryPool::DrainGraphicsPool(false);
}

// Makes a saved character available as an actor in the content database, under its own id. It
// returns without a message when the template, the database, the voice object or the id is
// missing, so callers cannot tell whether an entry was added.
void CharacterCreatorController::RegisterSavedCharacter(const std::shared_ptr<CharacterReference>& reference) {
    if (!reference || !reference->JSONTemplate) return;
    ContentManager* content = ContentManager::Instance();
    if (!content) return;
    const ExtendedJObject& saved = *reference->JSONTemplate;
    const std::optional<engine::Json> voice = saved.GetVoiceToken();
    if (!voice || !voice->is_object()) return;
    const std::string id = saved.Text("id");
    if (id.empty()) return;
    std::optional<std::string> variation;
    if (const auto it = voice->find("variation"); it != voice->end() && it->is_string()) variation = it->get<std::string>();
    std::string voiceId;
    if (const auto it = voice->find("id"); it != voice->end() && it->is_string()) voiceId = it->get<std::string>();
    std::optional<VoiceEffect> effect;
    // There are three outcomes. A known voice with a matching effect gives a copy of that effect,
    // a known voice without one leaves the optional empty, and an unknown voice id gives a default
    // VoiceEffect.
    if (auto* record = dynamic_cast<VoiceContent*>(content->GetContentData(voiceId))) {
        if (std::shared_ptr<const VoiceEffect> found = record->GetVoiceEffects(variation)) effect = *found;
    } else {
        effect = VoiceEffect();
    }
    content->AddContentToDatabase(id, std::make_shared<ActorContent>(id, reference, effect, nullptr, false));
}

// ---- the library's files ----

bool CharacterCreatorController::DeleteCharacter(const std::string& id) {
    ICreatorService* service = Service();
    if (!service) return false;
    try {
        // An id the library does not hold is refused, and nothing is announced.
        if (id.empty() || !service->GetCharacterReference(id)) return false;
        // Set through a reference to this local, so the library has to answer before
        // DeleteCharacterFile returns. No answer by then counts as a failed delete, and nothing is
        // removed from the content database.
        bool answered = false;
        service->DeleteCharacterFile(id, [&answered] { answered = true; });
        if (!answered) return false;
        if (ContentManager* content = ContentManager::Instance()) {
            // The database entry goes before the event is raised, so listeners no longer find the
            // deleted character.
            if (content->GetContentData(id)) content->RemoveContentData(id);
        }
        RaiseEvent("availableContentChanged");
        // The result comes from asking the library again, not from the callback: true means that
        // the id is really gone.
        return !service->GetCharacterReference(id);
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
        return false;
    }
}

namespace {
// What every write that fails for room tells the page.
constexpr const char* kNoSpace = "Not enough disk space";
} // namespace

// Renames through the library and refreshes the content entry. As with delete, the callback writes
// to a local by reference and must run before UpdateCharacterName returns. A null reference leaves
// renamed false, and no event is raised.
bool CharacterCreatorController::RenameCharacter(const std::string& id, const std::string& name) {
    ICreatorService* service = Service();
    if (!service) return false;
    try {
        bool renamed = false;
        service->UpdateCharacterName(id, name, [this, id, &renamed](CharacterReferencePtr reference) {
            if (!reference) return;
            renamed = true;
            if (ContentManager* content = ContentManager::Instance()) {
                // The old entry is removed first, because RegisterSavedCharacter adds a new one
                // under the id of the saved template and may also return without adding.
                if (content->GetContentData(id)) content->RemoveContentData(id);
            }
            RegisterSavedCharacter(reference);
            RaiseEvent("availableContentChanged");
        });
        return renamed;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
        // A full disk is said, as the other writes say it; the old files stay.
        if (std::string_view(e.what()).find(kNoSpace) != std::string_view::npos) throw viewkit::CallError(kNoSpace);
        return false;
    }
}

std::string CharacterCreatorController::CopyCharacter(const std::string& id, const std::string& name) {
    JSPromise promise = NewPromise();
    ICreatorService* service = Service();
    if (!service) {
        promise.Reject(Refusal("The character library is not available"));
        return promise.ToJsonString();
    }
    std::weak_ptr<bool> alive = alive_;
    // The library answers a failed write with no copy; its file error says why.
    auto failure = std::make_shared<std::string>();
    // Installed before the copy starts, so an error raised during the write is caught. The message
    // sits in shared storage because both callbacks may outlive this call, and errors for other
    // ids are ignored.
    service->SetFileErrorHandler([failure, id](const std::string& characterId, const std::string& message) {
        if (characterId == id) *failure = message;
    });
    service->CopyCharacter(id, name, [this, alive, promise, failure](CharacterReferencePtr copy) mutable {
        // The refusal is chosen from the recorded error: a message containing the disk space text
        // gives that text, no message means there was nothing to copy, and another message gives
        // the general failure.
        if (!copy || !copy->JSONTemplate) {
            promise.Reject(Refusal(failure->find(kNoSpace) != std::string::npos ? kNoSpace
                                   : failure->empty()                          ? "There is no such character to copy"
                                                                               : "The character could not be copied"));
            return;
        }
        RegisterSavedCharacter(copy);
        if (!alive.expired()) RaiseEvent("availableContentChanged");
        promise.Resolve(copy->JSONTemplate->Data());
    });
    return promise.ToJsonString();
}

std::string CharacterCreatorController::GetCharacters(std::int64_t modeArgument) {
    JSPromise promise = NewPromise();
    // Just the value 1 selects GoogleDrive; other numbers are stored as Normal, even those refused
    // further down.
    mode = modeArgument == 1 ? FileSaveMode::GoogleDrive : FileSaveMode::Normal;
    CharacterObjectManager* library = Library();
    if (!library) {
        promise.Reject(Refusal("The character library is not available"));
        return promise.ToJsonString();
    }
    std::shared_ptr<IFileWrapper> store;
    if (modeArgument == 1) {
        // When Drive has not been initialized, mode 1 lists the local folder instead of failing,
        // while mode keeps the value GoogleDrive.
        if (GoogleDriveFileWrapper::Initialized()) {
            store = std::make_shared<GoogleDriveFileWrapper>();
        } else {
            store = std::make_shared<NormalFileWrapper>(FilePaths::LocalCharacterCreatorFilesPath());
        }
    } else if (modeArgument == 0) {
        store = std::make_shared<NormalFileWrapper>(FilePaths::LocalCharacterCreatorFilesPath());
    }
    if (!store) {
        // The library cannot list without a store: refused rather than passed on.
        promise.Reject(Refusal("No character store for mode " + std::to_string(modeArgument)));
        return promise.ToJsonString();
    }
    std::weak_ptr<bool> alive = alive_;
    EnsureStage();
    library->ListCharacters(store, ContentManager::Instance(), static_cast<ICreatorStage*>(stageHandle_.Get()),
                            [this, alive, promise](const engine::Json& templates) mutable {
                                // The page can rely on "characters" being an array: an answer of
                                // another kind becomes an empty list. The promise is settled even
                                // if the controller has gone, since that does not touch its
                                // members.
                                promise.Resolve(engine::Json{{"characters", templates.is_array() ? templates : engine::Json::array()}});
                                if (!alive.expired()) RaiseEvent("availableContentChanged");
                            });
    return promise.ToJsonString();
}

// ---- the stage ----

void CharacterCreatorController::ChangeCharacterCreatorView(const std::string& category, bool immediate) {
    EnsureStage();
    // Without a stage the request is dropped; as an action it has no promise through which to
    // refuse.
    if (Stage()) Stage()->UpdateActiveCharacterCamera(category, immediate);
}

void CharacterCreatorController::ChangeCharacterCreatorCameraPosition(float value, bool immediate) {
    EnsureStage();
    // NaN and infinity are dropped here, before they can reach the camera position.
    if (Stage() && std::isfinite(value)) Stage()->UpdateCameraLocationExternal(value, immediate);
}

std::string CharacterCreatorController::PrepareCustomCharacter() {
    JSPromise promise = NewPromise();
    // There is nothing to wait for, so the promise is already resolved when its text is returned.
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

std::string CharacterCreatorController::SetCharacterAnimation(const std::string& animationId) {
    JSPromise promise = NewPromise();
    ICreatorService* service = Service();
    if (!service) {
        promise.Reject(Refusal("The character library is not available"));
        return promise.ToJsonString();
    }
    try {
        service->SetCharacterAnimation(animationId, [promise](const engine::Json& status) mutable { promise.Resolve(status); });
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
        // The service may throw after it has already answered through the callback. The test keeps
        // an answered promise from being settled a second time.
        if (!promise.IsResolved()) promise.Reject(Refusal(e.what()));
    }
    return promise.ToJsonString();
}

// Changes the backdrop on the stage and then stores the colour in the open character's template.
// The stage comes first, so with no character open the backdrop changes even though the promise is
// rejected.
std::string CharacterCreatorController::SetBackgroundColor(float r, float g, float b, float a) {
    JSPromise promise = NewPromise();
    EnsureStage();
    if (!Stage() || !Stage()->SetBackgroundColor(RGBAColor(r, g, b, a))) {
        promise.Reject(Refusal("The creator has no backdrop"));
        return promise.ToJsonString();
    }
    ICreatorService* service = Service();
    CharacterObject* character = service ? service->ActiveCharacter() : nullptr;
    if (!character || !character->SavedDefinition()) {
        promise.Reject(Refusal("No character is open in the creator"));
        return promise.ToJsonString();
    }
    // Works on a copy of the saved definition; the character's own template is left alone until
    // the service has accepted the edit.
    auto edited = std::make_shared<ExtendedJObject>(character->SavedDefinition()->Data());
    edited->Data()["backgroundColor"] = engine::Json{{"r", r}, {"g", g}, {"b", b}, {"a", a}};
    // Sent at once, without the wait that UpdateActiveCharacter has, so a library in the middle of
    // other work can turn it down and the page is told to expect that.
    service->UpdateActiveCharacter(edited, [promise](CharacterTemplatePtr applied, bool success) mutable {
        if (success && applied) {
            promise.Resolve(applied->Data());
        } else {
            promise.Reject(Refusal("The character is busy"));
        }
    });
    return promise.ToJsonString();
}

// ---- the avatar platform ----

std::string CharacterCreatorController::ImportDovinaCharacter(const std::string& hashKey, const std::string& characterJson,
                                                              const std::string& thumbnailUrl) {
    JSPromise promise = NewPromise();
    const std::optional<engine::Json> character = ParseObject(characterJson);
    if (!character) {
        promise.Reject(Refusal("The avatar is not a JSON object"));
        return promise.ToJsonString();
    }
    CharacterObjectManager* library = Library();
    if (!library) {
        promise.Reject(Refusal("The character library is not available"));
        return promise.ToJsonString();
    }
    engine::Log::Info("Character Imported");
    library->SaveDovinaCharacterToDisk(hashKey, *character, thumbnailUrl, [promise](const engine::Json& saved) mutable {
        // An empty object counts as a failed save, just like a value that is not an object.
        if (saved.is_object() && !saved.empty()) {
            promise.Resolve(saved);
        } else {
            promise.Reject(Refusal("The avatar could not be saved"));
        }
    });
    return promise.ToJsonString();
}

// Takes the character description out of the platform's answer and checks it. On failure it fills
// error and returns a null value, so callers test the result with is_object. It works on its
// arguments alone and needs no running request.
engine::Json CharacterCreatorController::DovinaCharacterOfAnswer(const std::string& hashKey, std::string_view answer,
                                                                 std::string& error) {
    const std::string bad = "The avatar platform's answer for \"" + hashKey + "\" is not a character";
    // The size is checked before parsing, so an oversized answer costs no parse. The limit is four
    // times the document limit because it covers the whole answer around the character.
    if (answer.empty() || answer.size() > DovinaMetadata::kMaxDocumentBytes * 4) {
        error = bad + (answer.empty() ? " (it is empty)" : " (it is too long)");
        return {};
    }
    const engine::Json document = engine::ParseJson(answer, false);
    const auto member = document.is_object() ? document.find("character") : document.end();
    if (!document.is_object() || member == document.end()) {
        error = bad + " (no \"character\")";
        return {};
    }
    // The platform sends the description as an object or as its text.
    engine::Json character = member->is_string() ? engine::ParseJson(member->get<std::string>(), false) : *member;
    std::string why;
    // The character is written out again and passed through DovinaMetadata::Parse, so it must
    // satisfy the same reader whether it came as an object or as text. A reason given by that
    // reader is added to the error.
    if (!character.is_object() || character.empty() || !DovinaMetadata::Parse(character.dump(), &why)) {
        error = bad + (why.empty() ? std::string() : " (" + why + ")");
        return {};
    }
    const auto id = character.find("characterId");
    const auto male = character.find("IsMale");
    // characterId must be non-empty text and IsMale a real boolean; 0, 1 or "true" are refused.
    // The tests for end() come first, so a missing member is not dereferenced.
    if (id == character.end() || !id->is_string() || id->get<std::string>().empty() || male == character.end() ||
        !male->is_boolean()) {
        error = bad + " (it lacks its characterId or IsMale)";
        return {};
    }
    return character;
}

std::string CharacterCreatorController::GetDovinaCharacter(const std::string& hashKey) {
    JSPromise promise = NewPromise();
    // Checked before a request is made, so an empty or overlong code is answered without network
    // traffic.
    if (hashKey.empty() || hashKey.size() > MAX_DOVINA_CODE_LENGTH) {
        promise.Reject(Refusal(hashKey.empty() ? "Give the character's code on the avatar platform"
                                               : "The avatar platform code is too long"));
        return promise.ToJsonString();
    }
    StartRoutine(FetchDovinaCharacter(hashKey, promise));
    return promise.ToJsonString();
}

// Polls the request once per frame, sorts the outcome into refusals the page can show, and
// resolves with the character and, if usable, its thumbnail. The code is taken by value because
// the routine outlives the caller's string.
engine::Routine CharacterCreatorController::FetchDovinaCharacter(std::string hashKey, JSPromise promise) {
    std::unique_ptr<DovinaServiceRequest> request = DovinaService::GetMetadataFromHash(hashKey, false);
    // The request has its own time-out; this bound only keeps a lost one from holding the page.
    const double start = engine::Time::RealtimeSinceStartup();
    bool late = false;
    while (request->keepWaiting()) {
        if (engine::Time::RealtimeSinceStartup() - start > DOVINA_ANSWER_TIMEOUT_SECONDS) {
            late = true;
            break;
        }
        co_await engine::NextFrame{};
    }
    const long status = request->StatusCode();
    // Status 0 together with an error text means that no HTTP answer arrived. Status 0 without a
    // text falls through to the general refusal below, which shows the number. A late request is
    // refused here whatever its status says.
    if (late || (status == 0 && !request->ErrorMessage().empty())) {
        const std::string why = late ? "it did not answer in time" : request->ErrorMessage();
        // The not-configured text is passed on unchanged, because putting "could not be reached"
        // in front of it would point the user at the network.
        if (!late && why == DovinaService::kNotConfigured) {
            promise.Reject(Refusal(why));
        } else {
            promise.Reject(Refusal("The avatar platform could not be reached: " + why));
        }
        co_return;
    }
    if (status == 404) {
        promise.Reject(Refusal("The avatar platform knows no character \"" + hashKey + "\""));
        co_return;
    }
    if (status != 200) {
        promise.Reject(Refusal("The avatar platform refused the code \"" + hashKey + "\" (" + std::to_string(status) + ")"));
        co_return;
    }
    std::string error;
    engine::Json character = DovinaCharacterOfAnswer(hashKey, request->Text(), error);
    if (!character.is_object()) {
        engine::Log::Warning("[CharacterCreatorController] " + error);
        promise.Reject(Refusal(error));
        co_return;
    }
    engine::Json resolved{{"character", std::move(character)}};
    // The thumbnail is optional: an unusable one is left out, and the character is still
    // delivered.
    if (std::string thumbnail = DovinaThumbnailOfAnswer(request->Text()); !thumbnail.empty()) resolved["thumbnail"] = std::move(thumbnail);
    promise.Resolve(resolved);
}

// Returns the thumbnail text when it is an embedded PNG or JPEG or a web address, otherwise an
// empty string. It does not report a reason, since the caller treats the picture as optional.
std::string CharacterCreatorController::DovinaThumbnailOfAnswer(std::string_view answer) {
    // The limit is larger than the one for the character by the length of a thumbnail, because the
    // answer carries both.
    if (answer.empty() || answer.size() > DovinaMetadata::kMaxDocumentBytes * 4 + MAX_DOVINA_THUMBNAIL_LENGTH) return {};
    const engine::Json document = engine::ParseJson(answer, false);
    const auto member = document.is_object() ? document.find("thumbnail") : document.end();
    if (member == document.end() || !member->is_string()) return {};
    const std::string text = member->get<std::string>();
    if (text.empty() || text.size() > MAX_DOVINA_THUMBNAIL_LENGTH) return {};
    for (const std::string_view prefix : {"data:image/png;base64,", "data:image/jpeg;base64,"}) {
        if (!text.starts_with(prefix)) continue;
        // The part after the prefix must be non-empty and made of base64 characters. This tests
        // the alphabet, not the padding or the picture: the prefix alone gives an empty result,
        // while "=A" after it would pass.
        const bool base64 = text.size() > prefix.size() && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
        });
        return base64 ? text : std::string();
    }
    // An address: no spaces, quotes or angle brackets, nothing the page could read as more.
    if (!text.starts_with("https://") && !text.starts_with("http://")) return {};
    // Comparing as unsigned char matters: values up to 0x20 cover control characters and the
    // space, while bytes from 0x80 up would be negative in a signed char and be refused as well.
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == 0x7f;
    });
    return plain ? text : std::string();
}

// Compares the saved avatar's "modified" stamp with the one in the platform's answer and returns
// both the verdict and the new data. Nothing is saved here; the page decides what to do with the
// result. Rejections carry hasChanged false, so the page can read that member in either case.
std::string CharacterCreatorController::CheckDovinaTemplateForUpdates(const std::string& characterId,
                                                                      const std::optional<std::string>& answerText) {
    JSPromise promise = NewPromise();
    const engine::Json unchanged = {{"hasChanged", false}};
    if (!answerText) {
        engine::Log::Info("DOVINA No Templates found");
        promise.Reject(unchanged);
        return promise.ToJsonString();
    }
    engine::Log::Info("DOVINA Templates found");
    const std::optional<engine::Json> answer = ParseObject(*answerText);
    ICreatorService* service = Service();
    CharacterReferencePtr reference = service ? service->GetCharacterReference(characterId) : nullptr;
    if (!reference || !reference->JSONTemplate) {
        engine::Log::Info("DOVINA Templates found but Character Null");
        promise.Reject(unchanged);
        return promise.ToJsonString();
    }
    engine::Log::Info("DOVINA Templates found Character Not Null");
    // Without a parsed answer this is an empty iterator that must not be compared; the condition
    // below tests answer first for that reason.
    const auto character = answer ? answer->find("character") : engine::Json::const_iterator();
    const engine::Json& stored = reference->JSONTemplate->Data();
    const auto definition = stored.find("definition");
    if (!answer || character == answer->end() || !character->is_object() || definition == stored.end() ||
        !definition->is_object()) {
        engine::Json refused = unchanged;
        refused["message"] = "The avatar platform's answer or the saved avatar is incomplete";
        promise.Reject(refused);
        return promise.ToJsonString();
    }
    engine::Json userName = nullptr;
    // The name comes from the saved avatar, not from the platform, and stays null when it is not
    // text.
    if (const auto it = stored.find("username"); it != stored.end() && it->is_string()) userName = *it;
    const std::int64_t current = StampOf(*definition, "modified");
    const std::int64_t latest = StampOf(*character, "modified");
    engine::Log::Info("DOVINA username : " + (userName.is_string() ? userName.get<std::string>() : std::string()));
    engine::Log::Info("DOVINA currentModified : " + std::to_string(current));
    engine::Log::Info("DOVINA newModified : " + std::to_string(latest));
    // Equal stamps mean no change: 200 against 200 gives false and 100 against 200 gives true. A
    // saved avatar without a stamp counts as 0, so it is out of date against a positive stamp.
    engine::Json result = {{"hasChanged", current < latest}, {"character", *character}, {"username", userName}};
    const auto thumbnail = answer->find("thumbnail");
    // The member is present in the result even when the platform sent no thumbnail; it is then
    // null.
    result["thumbnail"] = thumbnail != answer->end() ? *thumbnail : engine::Json();
    promise.Resolve(result);
    engine::Log::Info("DOVINA result after resolve : " + result.dump());
    return promise.ToJsonString();
}

// ---- the preview controller's events ----

void CharacterCreatorController::SetAspectRatio(std::int32_t, std::int32_t, std::int32_t width, std::int32_t height) {
    if (!characterOpen || !previewController) return;
    PreviewRenderer* renderer = previewController->PreviewRenderingComponent();
    // Zero and negative sizes are skipped, which also keeps the division below from dividing by
    // zero.
    if (!renderer || width <= 0 || height <= 0) return;
    renderer->UpdateRenderTextureResolution(width, height, false);
    // Both sides are converted before dividing: 1920 by 1080 gives about 1.78, where integer
    // division would give 1.
    if (engine::Camera* camera = renderer->CameraComponent()) camera->SetAspect(static_cast<float>(width) / static_cast<float>(height));
}

// Unlike SetAspectRatio this does not depend on characterOpen; it needs just a handler, so bounds
// can arrive for a character loaded before the window is shown.
void CharacterCreatorController::SetInputHandlerBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (RotateCharacter* handler = inputHandler.Get()) {
        handler->SetBoundsRectangle(engine::Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                                 static_cast<float>(height)));
    }
}

void CharacterCreatorController::ToggleCharacterAnimation(bool on) {
    ICreatorService* service = Service();
    if (CharacterObject* character = service ? service->ActiveCharacter() : nullptr) character->ToggleAnimation(on);
}

// Holds the picture still for a capture: the user can no longer rotate the character and its
// animation stops. StopCapturing reverses both. Each does nothing while the creator is closed, so
// captures elsewhere in the program do not touch the character.
void CharacterCreatorController::StartCapturing() {
    if (!characterOpen) return;
    if (RotateCharacter* handler = inputHandler.Get()) handler->handleInput = false;
    ToggleCharacterAnimation(false);
}

void CharacterCreatorController::StopCapturing() {
    if (!characterOpen) return;
    if (RotateCharacter* handler = inputHandler.Get()) handler->handleInput = true;
    ToggleCharacterAnimation(true);
}

} // namespace qv
