/*
 * Carries one page view through its life on a scene object. Awake makes the listener that holds
 * the view and waits for the kit to be ready; the stored settings then go out in a single creation
 * request. Until the view arrives View() is null, and setters only store their values; afterwards
 * some changes reach the live view and others are refused. Kit shutdown, DestroyView and OnDestroy
 * all end in Teardown, which does its work once.
 */
#include "host/startup/UIViewObject.h"

#include "host/screen/NativeScreenUtils.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "viewkit/ViewKit.h"

#include <stdexcept>

namespace qv {

UIViewObject::UIViewObject() : alive_(std::make_shared<int>(0)) {}

// The kit's handlers capture this object, so they must be gone before its memory is.
UIViewObject::~UIViewObject() {
    // Normally torn down in OnDestroy; a component freed without it only lets go of its view.
    if (!tornDown_ && kit_ && viewkit::ViewKit::Instance() == kit_) {
        kit_->SystemDestroying.Unsubscribe(destroyingHandler_);
        kit_->UnsubscribeSystemReady(readyHandler_);
    }
    listener_.reset();
}

void UIViewObject::Awake() {
    MouseX = -1;
    MouseY = -1;
    kit_ = viewkit::ViewKit::Instance();

    // Bindings are gathered once, from the components the object has at this moment; a source
    // added later isn't included.
    if (EnableBindingAttribute) {
        auto& object = GetObject();
        for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
            if (auto* source = dynamic_cast<IUIBindingSource*>(object.GetComponentAt(i))) {
                source->CollectBindings(bindings_);
            }
        }
    }

    const ScreenData display = NativeScreenUtils::GetNativeDisplayData(false);
    // Points times scale, with the fraction cut off: 411 points at 2.625 are 1078.875 and become
    // 1078.
    Width = static_cast<std::int32_t>(static_cast<float>(display.pointWidth) * display.scaleFactor);
    Height = static_cast<std::int32_t>(static_cast<float>(display.pointHeight) * display.scaleFactor);

    // Made even without a kit, so that owners can add their handlers right after Awake.
    listener_ = std::make_unique<viewkit::ViewListener>(Width, Height);
    listener_->ReadyForBindings.Subscribe(
        [this](std::int64_t frame, const std::string& path, bool main) { HandleReadyForBindings(frame, path, main); });
    listener_->BindingsReleased.Subscribe(
        [this](std::int64_t, const std::string&, bool main) { HandleBindingsReleased(main); });
    isReadyForBindings_ = false;

    if (!kit_) {
        engine::Log::Warning("UIViewObject: no view kit; the view of " + GetObject().Name() + " is never created");
        return;
    }
    destroyingHandler_ = kit_->SystemDestroying.Subscribe([this] { Teardown(); });
    // A kit that is ready already answers inside Subscribe, before the owner had a chance to set
    // the page: that request waits for the first frame update.
    subscribing_ = true;
    readyHandler_ = kit_->SubscribeSystemReady([this] { OnSystemReady(); });
    subscribing_ = false;
}

void UIViewObject::OnSystemReady() {
    // Readiness may be reported again, but one view object asks for one view.
    if (creationRequested_) return;
    // An inactive object doesn't ask either; Update sends the request once the object is active.
    if (subscribing_ || !IsActiveAndEnabled()) {
        createLater_ = true;
        return;
    }
    SendCreationRequest();
}

void UIViewObject::SendCreationRequest() {
    // Cleared before the checks, so an empty Page is logged once and not on every frame.
    createLater_ = false;
    if (Page.empty()) {
        engine::Log::Error("The Page of a view must not be null or empty.");
        return;
    }
    if (!kit_ || !listener_) return;
    // Set before the kit is called, so a readiness report arriving during CreateView can't send a
    // second request.
    creationRequested_ = true;
    viewkit::ViewSettings settings;
    settings.page = Page;
    settings.width = Width;
    settings.height = Height;
    settings.x = XPos;
    settings.y = YPos;
    settings.isTransparent = isTransparent_;
    settings.supportClickThrough = supportClickThrough_;
    settings.clickThroughAlphaThreshold = ClickThroughAlphaThreshold;
    settings.forceSoftwareRendering = ForceSoftwareRendering;
    settings.show = IsActiveAndEnabled();
    settings.inputState = inputState_;
    settings.drawOrder = drawOrder_;
    settings.scaleToFit = ScaleToFit;
    settings.enableWebGL = EnableWebGLSupport;
    settings.isSurfaceView = IsSurfaceView();
    settings.resizeOnRotation = UseCameraDimensions;
    settings.ignoreDisplayDensity = IgnoreDisplayDensity;
    settings.enableViewportMetaTag = EnableViewportMetaTag;
    kit_->CreateView(settings, *listener_);
}

// Sends a postponed creation request, then keeps the view at the camera's size if asked to: with a
// 1280 x 720 view and a camera now at 1920 x 1080, the view is resized to the latter.
void UIViewObject::Update() {
    if (createLater_ && IsActiveAndEnabled()) SendCreationRequest();
    viewkit::View* view = View();
    if (!view || !UseCameraDimensions || !RenderCamera) return;
    const int w = RenderCamera->PixelWidth();
    const int h = RenderCamera->PixelHeight();
    if (w != Width || h != Height) Resize(w, h);
}

// Runs each time the main frame becomes ready and enters the gathered bindings on the view again.
// Other frames are ignored, so they neither bind nor change the ready flag.
void UIViewObject::HandleReadyForBindings(std::int64_t, const std::string&, bool isMainFrame) {
    if (!isMainFrame) return;
    viewkit::View* view = View();
    if (!view) return;
    for (const auto& entry : bindings_) {
        if (entry.isEvent) {
            view->AddEventHandler(entry.name, entry.eventHandler);
        } else {
            view->BindRawCall(entry.name, entry.call);
        }
    }
    if (interceptAllEvents_) {
        // Receivers are looked up when an event arrives, so unlike the gathered bindings this also
        // reaches components added later.
        view->AddEventHandler("all", [this](const std::string& name, const engine::Json& args) {
            auto& object = GetObject();
            for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
                if (auto* receiver = dynamic_cast<IUIPageEventReceiver*>(object.GetComponentAt(i))) {
                    receiver->OnPageEvent(name, args);
                }
            }
        });
    }
    isReadyForBindings_ = true;
}

void UIViewObject::HandleBindingsReleased(bool isMainFrame) {
    if (isMainFrame) isReadyForBindings_ = false;
}

namespace {
// Setting the value already in force is allowed at any time; only a real change on an existing
// view throws, before anything is stored.
void RefuseChange(bool exists, bool differs, const char* text) {
    if (exists && differs) throw std::logic_error(text);
}
} // namespace

void UIViewObject::SetIsTransparent(bool value) {
    RefuseChange(View() != nullptr, value != isTransparent_,
                 "The transparency of a View can't be modified if it's already been created");
    isTransparent_ = value;
}

void UIViewObject::SetSupportClickThrough(bool value) {
    RefuseChange(View() != nullptr, value != supportClickThrough_,
                 "The click-through support of a View can't be modified if it's already been created");
    supportClickThrough_ = value;
}

void UIViewObject::SetDrawAfterPostEffects(viewkit::DrawOrder value) {
    RefuseChange(View() != nullptr, value != drawOrder_,
                 "The draw order of a View can't be modified if it's already been created");
    drawOrder_ = value;
}

void UIViewObject::SetInterceptAllEvents(bool value) {
    RefuseChange(View() != nullptr, value != interceptAllEvents_,
                 "Intercepting all events can't be changed if the view has already been created");
    interceptAllEvents_ = value;
}

void UIViewObject::SetReceivesInput(bool value) {
    if (ClickToFocus && kit_ && !kit_->IsUpdating()) {
        engine::Log::Warning("UIViewObject: the view manages its input focus on its own (ClickToFocus is set)");
    }
    // Stored in spite of the warning above.
    receivesInput_ = value;
}

// Unlike the refused settings, this one may change at any time: it is kept for the creation
// request and passed to a live view.
void UIViewObject::SetInputState(viewkit::InputState state) {
    inputState_ = state;
    if (auto* view = View()) view->SetInputState(state);
}

bool UIViewObject::IsAlive() const {
    const viewkit::View* view = View();
    return view && view->IsAlive();
}

// Null before the kit has created the view and again after Teardown, so callers must test it each
// time.
viewkit::View* UIViewObject::View() const { return listener_ ? listener_->GetView() : nullptr; }

// Before the view exists the address waits in Page for the creation request; afterwards it is
// loaded at once.
void UIViewObject::SetPage(const std::string& page) {
    Page = page;
    if (auto* view = View()) view->LoadPage(page);
}

void UIViewObject::Resize(std::int32_t width, std::int32_t height) {
    Width = width;
    Height = height;
    // The listener is told too, so its size agrees with Width and Height even before there is a
    // view.
    if (listener_) listener_->SetSize(width, height);
    if (auto* view = View()) view->Resize(width, height);
}

void UIViewObject::Move(std::int32_t x, std::int32_t y) {
    XPos = x;
    YPos = y;
    if (auto* view = View()) view->Move(x, y);
}

// Without a view nothing is remembered; the creation request takes visibility from the component's
// active state.
void UIViewObject::SetShow(bool show) {
    if (auto* view = View()) view->SetShow(show);
}

void UIViewObject::Reload(bool ignoreCache) {
    if (auto* view = View()) view->Reload(ignoreCache);
}

void UIViewObject::GoBack() {
    if (auto* view = View()) view->GoBack();
}

void UIViewObject::GoForward() {
    if (auto* view = View()) view->GoForward();
}

// Gives 0 when there is no listener, before Awake or after Teardown, and the handler is then
// dropped.
viewkit::HandlerId UIViewObject::AddOnViewCreated(std::function<void()> handler) {
    return listener_ ? listener_->ViewCreated.Subscribe(std::move(handler)) : 0;
}

bool UIViewObject::RemoveOnViewCreated(viewkit::HandlerId id) {
    return listener_ && listener_->ViewCreated.Unsubscribe(id);
}

viewkit::HandlerId UIViewObject::AddOnReadyForBindings(
    std::function<void(std::int64_t, const std::string&, bool)> handler) {
    return listener_ ? listener_->ReadyForBindings.Subscribe(std::move(handler)) : 0;
}

bool UIViewObject::RemoveOnReadyForBindings(viewkit::HandlerId id) {
    return listener_ && listener_->ReadyForBindings.Unsubscribe(id);
}

void UIViewObject::OnEnable() { SetShow(true); }

void UIViewObject::OnDisable() { SetShow(false); }

// The view goes immediately, the component through the scene. When OnDestroy follows, its Teardown
// returns at the first test.
void UIViewObject::DestroyView() {
    Teardown();
    if (!IsDestroyed()) GetScene().Destroy(this);
}

void UIViewObject::OnDestroy() {
    Teardown();
    // The token lasts until the component itself is destroyed, longer than the view if the kit
    // shuts down first.
    alive_.reset();
}

void UIViewObject::Teardown() {
    if (tornDown_) return;
    // Set first, so that destroying the view below can't lead back into a second teardown.
    tornDown_ = true;
    // The kit of this process may be gone already (its own destruction ends here too).
    if (kit_ && viewkit::ViewKit::Instance() == kit_) {
        kit_->SystemDestroying.Unsubscribe(destroyingHandler_);
        kit_->UnsubscribeSystemReady(readyHandler_);
    }
    if (listener_) {
        // The view is destroyed through the listener while that still exists; after the reset
        // View() gives null.
        listener_->DestroyView();
        listener_.reset();
    }
    isReadyForBindings_ = false;
    // Also bars a new view: SendCreationRequest returns without a kit.
    kit_ = nullptr;
    // Raised last, so handlers find the view gone and the ready flag cleared.
    OnViewDestroyed.Raise();
}

} // namespace qv
