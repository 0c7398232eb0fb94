/*
 * Runs a page view that fills the display: it picks the page address, creates the view object and
 * passes script events and bound calls between program and page. CreateView only prepares the
 * view; handlers queued there finish the work once the view arrives. From then on each Update
 * compares the display's pixel size with the stored one, resizes the view and announces a changed
 * orientation. Calls to the page made while there is no view are dropped, whereas binding a name
 * without one throws.
 */
#include "host/startup/MainView.h"

#include "host/platform/CrashHelp.h"
#include "host/platform/IMainActivity.h"
#include "host/screen/NativeScreenUtils.h"
#include "host/platform/QuorvaneBuildSettings.h"

#include "engine/Log.h"
#include "engine/Object.h"

#include <atomic>
#include <cmath>

namespace qv {

// These texts are both what the page gets with "OrientationChanged" and what
// CurrentDeviceOrientation compares the native report with, so a changed spelling affects both.
const char* DeviceOrientationName(DeviceOrientation orientation) {
    switch (orientation) {
    case DeviceOrientation::Portrait: return "Portrait";
    case DeviceOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
    case DeviceOrientation::LandscapeLeft: return "LandscapeLeft";
    case DeviceOrientation::LandscapeRight: return "LandscapeRight";
    case DeviceOrientation::FaceUp: return "FaceUp";
    case DeviceOrientation::FaceDown: return "FaceDown";
    case DeviceOrientation::Unknown: break;
    }
    return "Unknown";
}

namespace {
// Atomic, so one thread may set it while another reads it.
std::atomic<float> gScreenDpi{96.0f};
}

// Must run before CreateView, which puts baseURL in front of the page file.
void MainView::Init() {
    iOSWebSocketPort = 12344;
    baseURL = "qvui://UserInterface/";
}

// Pixels divided by dpi give inches, and Pythagoras the diagonal: 1080 x 1920 at 400 dpi is 2.7 x
// 4.8, about 5.5, a phone; 1600 x 2560 at 320 dpi is 5 x 8, about 9.4, a tablet. With 0 dpi a real
// size divides to infinity, which passes the test.
bool MainView::IsTablet(int pixelWidth, int pixelHeight, float dpi) {
    const double w = static_cast<double>(pixelWidth) / dpi;
    const double h = static_cast<double>(pixelHeight) / dpi;
    return std::sqrt(w * w + h * h) > 6.5;
}

bool MainView::IsTablet() {
    const engine::Rect px = NativeScreenUtils::ConvertPointsToPixels(NativeScreenUtils::GetNativeDisplayData(false));
    return IsTablet(static_cast<int>(px.width), static_cast<int>(px.height), ScreenDpi());
}

float MainView::ScreenDpi() { return gScreenDpi.load(); }

void MainView::SetScreenDpi(float dpi) { gScreenDpi.store(dpi); }

DeviceOrientation MainView::CurrentDeviceOrientation() {
    const std::string reported = NativeScreenUtils::GetNativeOrientation();
    for (DeviceOrientation o : {DeviceOrientation::Portrait, DeviceOrientation::PortraitUpsideDown, DeviceOrientation::LandscapeLeft,
                                DeviceOrientation::LandscapeRight, DeviceOrientation::FaceUp, DeviceOrientation::FaceDown}) {
        if (reported == DeviceOrientationName(o)) return o;
    }
    // Reached when the native text matches none of the six names. The size then decides: 800 x 600
    // gives LandscapeLeft, a square gives Portrait, and an empty display stays Unknown.
    const ScreenData d = NativeScreenUtils::GetNativeDisplayData(false);
    if (d.pointWidth <= 0 || d.pointHeight <= 0) return DeviceOrientation::Unknown;
    return d.pointWidth > d.pointHeight ? DeviceOrientation::LandscapeLeft : DeviceOrientation::Portrait;
}

std::string MainView::PageFile(const BuildSetting& setting, RuntimePlatform platform, bool isChromebook, bool isTablet) {
    switch (platform) {
    case RuntimePlatform::LinuxPlayer:
    case RuntimePlatform::LinuxEditor:
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::WindowsEditor: return setting.WindowsUIFile;
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::OSXEditor: return setting.OSXUIFile;
    case RuntimePlatform::IPhonePlayer:
    case RuntimePlatform::Android: break;
    }
    // Tested before isTablet, so a Chromebook gets this page whatever its diagonal.
    if (isChromebook) return setting.iPadUIFile;
    return isTablet ? setting.AndroidTabletUIFile : setting.AndroidPhoneUIFile;
}

void MainView::ReadDisplay(int& width, int& height) const {
    const engine::Rect px = NativeScreenUtils::ConvertPointsToPixels(NativeScreenUtils::GetNativeDisplayData(false));
    width = static_cast<int>(px.width);
    height = static_cast<int>(px.height);
}

void MainView::CreateView(const std::string& queryParameters) {
    sendEvents = true;
    view_ = GetObject().AddComponent<UIViewObject>();
    if (!view_) return;

    std::string pageFile;
    if (auto settings = QuorvaneBuildSettings::Load()) {
        if (const BuildSetting* active = settings->GetActiveBuildSetting()) {
            pageFile = PageFile(*active, CurrentPlatform(), IMainActivity::Current() && IMainActivity::Current()->IsChromebook(), IsTablet());
        }
    }
    // No view exists yet, so this just stores the address for the creation request, which is
    // refused while Page is empty. Without an active build setting the address is baseURL plus the
    // query.
    view_->SetPage(baseURL + pageFile + queryParameters);
    view_->SetReceivesInput(true);
    view_->SetDrawAfterPostEffects(viewkit::DrawOrder::AfterPostEffects);
    // Transparency, draw order and click-through have to be settled before the view exists; their
    // setters throw on a later change.
    view_->SetIsTransparent(true);
    LocalAppUrl = view_->Page;

    // The handlers keep the object they were added to, because view_ is cleared by DestroyView.
    UIViewObject* created = view_;
    view_->AddOnViewCreated([this, created] {
        if (auto* v = created->View()) v->SetInterceptNavigation(true);
        viewCreated = true;
    });
    view_->SetSupportClickThrough(true);

    ReadDisplay(currentWidth, currentHeight);
    currentOrientation = CurrentDeviceOrientation();
    // Otherwise the view object would follow its render camera's size and work against the sizes
    // set here.
    view_->UseCameraDimensions = false;

    // Reads the stored size when the view arrives, not now, so a ResizeUILayer call made in
    // between still counts.
    view_->AddOnViewCreated([this, created] { created->Resize(currentWidth, currentHeight); });
}

// The view object destroys its own component, so the pointer is dropped at once and a second call
// does nothing.
void MainView::DestroyView() {
    if (!view_) return;
    view_->DestroyView();
    view_ = nullptr;
    viewCreated = false;
}

void MainView::Update() {
    if (GetView()) InternalUpdate();
}

void MainView::InternalUpdate() { DetectOrientation(); }

// The size is the trigger: while it stays the same, orientation isn't examined. Going from 1080 x
// 1920 to 1920 x 1080 starts the announcement and resizes the page; a size change within one
// orientation only resizes.
void MainView::DetectOrientation() {
    int width = 0;
    int height = 0;
    ReadDisplay(width, height);
    if (width == currentWidth && height == currentHeight) return;
    const DeviceOrientation orientation = CurrentDeviceOrientation();
    if (orientation != currentOrientation) {
        currentOrientation = orientation;
        // Cancels an announcement still waiting from an earlier turn, so two quick turns report
        // the last one. This stops the component's other routines as well.
        StopAllRoutines();
        StartRoutine(OrientationRoutine(orientation, 1));
    }
    ResizeUILayer(width, height);
}

engine::Routine MainView::OrientationRoutine(DeviceOrientation orientation, int frameDelay) {
    // With the delay of 1 used here the event follows at the end of the frame, after
    // DetectOrientation has resized the page.
    for (int i = 0; i < frameDelay; ++i) co_await engine::EndOfFrame{};
    const std::string name = DeviceOrientationName(orientation);
    // Checked after the wait, so the flag's value at that moment counts. With it off, the change
    // is still logged.
    if (sendEvents) TriggerEvent("OrientationChanged", name);
    engine::Log::Info("Orientation changed to: " + name);
}

void MainView::SetPage(const std::string& address) {
    if (view_) view_->SetPage(address);
}

void MainView::GoBack() {
    if (view_) view_->GoBack();
}

void MainView::GoForward() {
    if (view_) view_->GoForward();
}

void MainView::ExecuteScript(const std::string& code) {
    if (auto* v = GetView()) v->ExecuteScript(code);
}

void MainView::TriggerEvent(const std::string& name) {
    if (auto* v = GetView()) v->TriggerEvent(name);
}

void MainView::TriggerEvent(const std::string& name, const std::string& argument) {
    if (auto* v = GetView()) v->TriggerEvent(name, std::string_view(argument));
}

void MainView::TriggerEvent(const std::string& name, int argument) {
    if (auto* v = GetView()) v->TriggerEvent(name, static_cast<std::int64_t>(argument));
}

void MainView::TriggerEvent(const std::string& name, const std::string& argument1, const std::string& argument2) {
    if (auto* v = GetView()) v->TriggerEvent(name, std::string_view(argument1), std::string_view(argument2));
}

void MainView::TriggerEvent(const std::string& name, std::nullptr_t) {
    if (auto* v = GetView()) v->TriggerEvent(name, nullptr);
}

// What is needed is the view object and its listener, not a finished view, so handlers can be
// added straight after CreateView. A missing listener throws here, while AddURLRequestHandler
// reports it with 0.
viewkit::HandlerId MainView::SetOnReadyForBindingsHandler(ReadyForBindingsHandler handler) {
    if (!view_ || !view_->Listener()) throw std::logic_error("MainView: no view to bind to");
    return view_->AddOnReadyForBindings(std::move(handler));
}

viewkit::HandlerId MainView::AddURLRequestHandler(URLRequestHandler handler) {
    if (!view_ || !view_->Listener()) return 0;
    return view_->Listener()->NavigationRequest.Subscribe(std::move(handler));
}

void MainView::RemoveURLRequestHandler(viewkit::HandlerId id) {
    if (view_ && view_->Listener()) view_->Listener()->NavigationRequest.Unsubscribe(id);
}

// The size is stored even when no view can take it yet; the handler queued in CreateView applies
// it later.
void MainView::ResizeUILayer(int width, int height) {
    currentWidth = width;
    currentHeight = height;
    if (view_ && viewCreated) view_->Resize(width, height);
}

void MainView::ToggleTouchKeyboard(bool visible, const viewkit::KeyboardArea&) {
    // Both flags must be set: a page without focus, or a view that raises no events, hears nothing
    // of the keyboard.
    if (inFocus && sendEvents) TriggerEvent(visible ? "OnKeyboardUp" : "OnKeyboardDown");
}

// The view gets a wrapper around fn, which keeps its own copy of the name for failure reports.
void MainView::BindRawFunc(const std::string& name, std::function<std::string(const engine::Json& args)> fn) {
    viewkit::View* view = GetView();
    if (!view) throw std::logic_error("MainView: cannot bind " + name + " without a view");
    view->BindRawCall(name, [name, fn = std::move(fn)](const engine::Json& args) -> engine::Json {
        // Opened outside the try block so that it is still alive in the handlers below, which need
        // the promises fn created.
        JSPromise::CallScope scope;
        try {
            return fn(args);
        } catch (const viewkit::CallError&) {
            // A CallError is fn's way of refusing the call, so it passes on unchanged and isn't
            // reported as a failure.
            throw;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // If fn made a promise, the page gets its text as a normal answer and learns of the
            // failure through the rejection.
            if (const std::optional<std::string> promise = OnBoundCallFailed(name, scope, error)) return *promise;
            throw viewkit::CallError("failed: " + Describe(error));
        }
    });
}

// An exception_ptr can't be read directly; rethrowing it lets the handlers sort it by type.
// Something thrown that isn't a std::exception gets the fixed text.
std::string MainView::Describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// The first promise supplies the answer even if it is already completed. If the call made promise
// 7, resolved it, then made 8 and threw, the page gets {"jsPromiseId": 7} and 8 is rejected.
std::optional<std::string> MainView::OnBoundCallFailed(const std::string& name, const JSPromise::CallScope& scope,
                                                      std::exception_ptr error) {
    CrashHelp::Report("MainView", "Bound call " + name + " failed", error);
    std::optional<std::string> answer;
    for (JSPromise promise : scope.Created()) {
        if (!answer) answer = promise.ToJsonString();
        // Rejecting a completed promise throws, which would break off the handling of the others.
        if (!promise.IsResolved()) promise.Reject({{"error", true}, {"message", Describe(error)}});
    }
    return answer;
}

} // namespace qv
